#include "console/console_text.h"

#include "platform/crt.h"
#include "platform/kernel.h"

bool SteersTerminal(wchar_t c) {
  const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
  // Every bidirectional control (the Arabic letter mark, the left-to-right and right-to-left marks,
  // the embeddings, overrides and isolates), and the line and paragraph separators.
  const bool bidirectional =
      c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
  const bool reordersOrBreaksLine = bidirectional || c == 0x2028 || c == 0x2029;
  return control || reordersOrBreaksLine;
}

bool ConsoleIsTerminal() {
  static const bool terminal = _isatty(_fileno(stdout)) != 0;
  return terminal;
}

std::wstring ConsoleSafeText(std::wstring_view text, bool terminal) {
  std::wstring out(text);
  if (!terminal) return out;
  for (wchar_t& c : out) {
    if (c >= 0x20 && c < 0x7F) continue;  // printable ASCII, the common case
    // A lone surrogate stands for a host byte that is not UTF-8 (0x9B alone is a terminal's CSI):
    // a terminal gets "?" for it, whichever way the text is going.
    if (SteersTerminal(c) || (c >= 0xD800 && c <= 0xDFFF)) c = L'?';
  }
  return out;
}

std::wstring TextOfHostBytes(std::string_view bytes) {
  const int length = static_cast<int>(bytes.size());
  std::wstring text(bytes.size(), L'\0');
  text.resize(static_cast<std::size_t>(
      length == 0 ? 0 : MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, text.data(), length)));
  return text;
}
