// The C runtime's environment and stream services.
#pragma once

#include <cstddef>
#include <cstdio>

using errno_t = int;

/// Copies the value of environment variable `name` (matched without regard to letter case; the
/// first match in the environment's order wins) into a new zero-terminated buffer, released with
/// free(). Unset: *buffer null and 0. EINVAL for null arguments, ENOMEM when the copy cannot be
/// made (*buffer null). Host bytes convert to wide text losslessly. `count`, when not null,
/// receives the units including the terminator.
errno_t _wdupenv_s(wchar_t** buffer, std::size_t* count, const wchar_t* name);

constexpr int _O_TEXT = 0x4000;
constexpr int _O_BINARY = 0x8000;

/// Puts standard output in text mode (_O_TEXT, the only mode offered): the standard wide output
/// stream (std::wcout) converts each wide character to the multibyte encoding of the C library's
/// current locale and writes once per flush; a character that encoding cannot carry is written
/// as "?", so conversion never fails the stream. Returns _O_TEXT, or -1 with errno EINVAL for
/// another descriptor or mode.
int _setmode(int fd, int mode);

/// The descriptor of a C stream.
int _fileno(std::FILE* stream);
/// Non-zero when descriptor `fd` is a terminal.
int _isatty(int fd);
