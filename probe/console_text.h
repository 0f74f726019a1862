// How text from outside (labels, paths) is made safe for the console.
#pragma once

#include <string>
#include <string_view>

/// True when standard output is a terminal (asked once, at the first call).
bool ConsoleIsTerminal();

/// `text` with every unit the current locale's encoding cannot represent replaced by "?", and,
/// when `terminal` is true, every control character (U+0000–U+001F, U+007F–U+009F) too, so that
/// no name can fail the output stream or steer the terminal. Other units are kept exactly.
std::wstring ConsoleSafeText(std::wstring_view text, bool terminal);
