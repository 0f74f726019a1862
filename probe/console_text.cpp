#include "probe/console_text.h"

#include "platform/crt.h"

namespace {

bool IsControl(wchar_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Bidirectional embeddings, overrides and isolates, and the line and paragraph separators.
bool ReordersOrBreaksLine(wchar_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

}  // namespace

bool ConsoleIsTerminal() {
  static const bool terminal = _isatty(_fileno(stdout)) != 0;
  return terminal;
}

std::wstring ConsoleSafeText(std::wstring_view text, bool terminal) {
  std::wstring out(text);
  if (!terminal) return out;
  for (wchar_t& c : out) {
    if (c >= 0x20 && c < 0x7F) continue;  // printable ASCII, the common case
    if (IsControl(c) || ReordersOrBreaksLine(c)) c = L'?';
  }
  return out;
}
