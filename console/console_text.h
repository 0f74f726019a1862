// How text from outside (labels, paths) is made safe for a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// True for a character a terminal must not receive from a name: a control character
/// (U+0000–U+001F, U+007F–U+009F) or one that reorders or breaks a line (every bidirectional
/// control: U+061C, U+200E, U+200F, U+202A–U+202E, U+2066–U+2069; and U+2028, U+2029).
bool SteersTerminal(wchar_t c);

/// True when standard output is a terminal (asked once, at the first call).
bool ConsoleIsTerminal();

/// `text` as a terminal may receive it when `terminal` is true: every character that
/// SteersTerminal, and every lone surrogate (a host byte that is not UTF-8, which could be a C1
/// control such as 0x9B), replaced by "?", so that no name can move the cursor, retitle the
/// terminal, or pass for another on screen, even where the text goes to a file first. Exactly
/// `text` otherwise: a program reading a file or a pipe gets every name as it is.
std::wstring ConsoleSafeText(std::wstring_view text, bool terminal);

/// Appends host bytes (a path, a name) to `*out` as UTF-8, as a terminal may receive them: the
/// bytes of ConsoleSafeText(TextOfHostBytes(bytes), true), which are all UTF-8.
void AppendConsoleSafeHostBytes(std::string_view bytes, std::string* out);

/// Host bytes (a path, a name) as text for a wide stream: each byte that is not UTF-8 kept as the
/// unit that carries it, which the stream writes back as that byte. The script modes hold host
/// bytes and show them through this one conversion, at their output.
std::wstring TextOfHostBytes(std::string_view bytes);

/// A text checked once for a writer that escapes what it shows: when it is Unicode (host bytes
/// that are UTF-8, or wide units that are all scalar values), its units and, in ascending order,
/// the index of each unit that SteersTerminal, so that the writer need not ask again; otherwise
/// its bytes (a unit that carries a host byte gives that byte), which no string can hold exactly.
struct CheckedText {
  bool unicode = true;
  std::wstring units;                  ///< when unicode
  std::vector<std::size_t> steering;   ///< when unicode: the units that steer a terminal
  std::string bytes;                   ///< when not unicode
};

/// Checks host bytes into `*out`, its buffers reused: Unicode when they are UTF-8 (decoded by the
/// platform's one conversion, which refuses any other byte), else the bytes themselves.
void CheckHostBytes(std::string_view bytes, CheckedText* out);
/// The same as a value.
CheckedText CheckedHostBytes(std::string_view bytes);

/// Checks wide text into `*out`, its buffers reused: Unicode when every unit is a scalar value,
/// else its bytes as the platform's one conversion gives them.
void CheckWideText(std::wstring_view text, CheckedText* out);
/// The same as a value, `text` kept as its units when it is Unicode.
CheckedText CheckedWideText(std::wstring text);
