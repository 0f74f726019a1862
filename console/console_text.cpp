#include "console/console_text.h"

#include <climits>
#include <cstdint>
#include <utility>

#include "platform/crt.h"
#include "platform/invariant.h"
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

void AppendConsoleSafeHostBytes(std::string_view bytes, std::string* out) {
  // What is left once made safe is scalar values alone, which the platform's one encoder writes
  // as UTF-8, four bytes a unit at most.
  const std::wstring safe = ConsoleSafeText(TextOfHostBytes(bytes), true);
  if (safe.empty()) return;
  CHECK_INVARIANT(safe.size() <= INT_MAX / 4);
  const int length = static_cast<int>(safe.size());
  const std::size_t start = out->size();
  out->resize(start + safe.size() * 4);
  const int size = WideCharToMultiByte(CP_UTF8, 0, safe.data(), length, out->data() + start, length * 4, nullptr,
                                       nullptr);
  out->resize(start + static_cast<std::size_t>(size > 0 ? size : 0));
}

namespace {

// Marks the units of `out` that steer a terminal; all of them are Unicode.
void MarkSteering(CheckedText* out) {
  out->unicode = true;
  out->bytes.clear();
  out->steering.clear();
  for (std::size_t i = 0; i < out->units.size(); ++i) {
    const wchar_t unit = out->units[i];
    if (unit >= 0x20 && unit < 0x7F) continue;  // printable ASCII: most of a path
    if (SteersTerminal(unit)) out->steering.push_back(i);
  }
}

// A unit that UTF-8 cannot carry: a surrogate (a host byte that is not UTF-8 arrives as one) or
// a value past the last code point.
bool IsScalarValue(wchar_t unit) {
  const auto c = static_cast<std::uint32_t>(unit);
  return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
}

// Checks the wide text in `out->units`, where it stays when it is Unicode.
void CheckUnits(CheckedText* out) {
  const std::wstring& text = out->units;
  for (wchar_t unit : text) {
    if (IsScalarValue(unit)) continue;
    CHECK_INVARIANT(text.size() <= INT_MAX / 4);
    const int length = static_cast<int>(text.size());
    out->unicode = false;
    out->steering.clear();
    out->bytes.assign(static_cast<std::size_t>(length) * 4, '\0');
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out->bytes.data(), length * 4, nullptr, nullptr);
    out->bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    out->units.clear();
    return;
  }
  MarkSteering(out);
}

}  // namespace

void CheckHostBytes(std::string_view bytes, CheckedText* out) {
  CHECK_INVARIANT(bytes.size() <= INT_MAX);
  const int length = static_cast<int>(bytes.size());
  // Each byte decodes to one unit at most.
  out->units.resize(bytes.size());
  const int units = length == 0 ? 0
                                : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), length,
                                                      out->units.data(), length);
  if (length != 0 && units == 0) {
    out->unicode = false;
    out->units.clear();
    out->steering.clear();
    out->bytes.assign(bytes);
    return;
  }
  out->units.resize(static_cast<std::size_t>(units));
  MarkSteering(out);
}

CheckedText CheckedHostBytes(std::string_view bytes) {
  CheckedText checked;
  CheckHostBytes(bytes, &checked);
  return checked;
}

void CheckWideText(std::wstring_view text, CheckedText* out) {
  out->units.assign(text);
  CheckUnits(out);
}

CheckedText CheckedWideText(std::wstring text) {
  CheckedText checked;
  checked.units = std::move(text);
  CheckUnits(&checked);
  return checked;
}
