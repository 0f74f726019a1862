// Text made as UTF-8 bytes, handed to a wide output stream.
#pragma once

#include <streambuf>
#include <string>
#include <string_view>

/// Hands `utf8` to `out` as the characters it encodes, through `*units` (a buffer reused from call
/// to call), so that the stream's encoder (the platform's one, as standard output has it) writes
/// back exactly these bytes to a terminal, a file or a pipe alike. `utf8` must be UTF-8 (made of
/// checked text): a byte that is not would reach a terminal as "?".
void WriteUtf8(std::wstreambuf& out, std::string_view utf8, std::wstring* units);
