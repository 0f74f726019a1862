#include "probe/console_text.h"

#include <climits>
#include <cwchar>

#include "platform/crt.h"

namespace {

bool IsControl(wchar_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool IsRepresentable(wchar_t c) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, c, &state) != static_cast<std::size_t>(-1);
}

}  // namespace

bool ConsoleIsTerminal() {
  static const bool terminal = _isatty(_fileno(stdout)) != 0;
  return terminal;
}

std::wstring ConsoleSafeText(std::wstring_view text, bool terminal) {
  std::wstring out(text);
  for (wchar_t& c : out) {
    if (c >= 0x20 && c < 0x7F) continue;  // printable ASCII, the common case
    if ((terminal && IsControl(c)) || !IsRepresentable(c)) c = L'?';
  }
  return out;
}
