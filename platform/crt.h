// The C runtime's environment and stream services.
#pragma once

#include <cstddef>
#include <cstdio>

using errno_t = int;

/// Copies the value of environment variable `name` (the case of ASCII letters ignored, no other;
/// the first match in the environment's order wins) into a new zero-terminated buffer, released
/// with free(). Unset: *buffer null and 0. EINVAL for null arguments. Host bytes convert to wide
/// text losslessly. `count`, when not null, receives the units including the terminator.
errno_t _wdupenv_s(wchar_t** buffer, std::size_t* count, const wchar_t* name);

/// The process's arguments as wide text, converted losslessly from the host's bytes when the
/// process starts, the program's name first; __wargv[__argc] is null. They live for the whole
/// process. (No arguments, a null vector, where the host does not hand them over.)
extern int __argc;
extern wchar_t** __wargv;

constexpr int _O_TEXT = 0x4000;
constexpr int _O_BINARY = 0x8000;

/// Puts a standard stream in text mode (_O_TEXT, the only mode offered). Standard error converts
/// as standard output does, and output it cannot write is dropped.
/// Standard output (std::wcout) converts each wide character to UTF-8, the encoding of every
/// locale the program installs, in a buffer of the layer's own, written once per flush. A lone unit
/// U+DC80..U+DCFF (a host byte that is not UTF-8) is written back as its byte to a file or a
/// pipe and as "?" to a terminal; any other character the encoding cannot carry is written as
/// "?", so conversion never fails the stream. A write that fails ends the process: a reader
/// that has gone (a closed pipe) by SIGPIPE and quietly, anything else with one line on standard
/// error and exit status 1.
/// Standard input (std::wcin) decodes bytes as host text decodes (a byte that is not UTF-8 is one
/// character); only a real end of input ends it, and a read that fails ends the process with one
/// line on standard error.
/// Either way a descriptor that is not ready is waited on. A standard descriptor found closed is
/// first taken by /dev/null, opened so that reading ends at once and writing fails, so that no
/// file the process opens later can land on it. Returns _O_TEXT, or -1 with errno EINVAL for
/// another descriptor or mode.
int _setmode(int fd, int mode);

/// The descriptor of a C stream.
int _fileno(std::FILE* stream);
/// Non-zero when descriptor `fd` is a terminal.
int _isatty(int fd);

/// Opens the file at `name` (host path text; "\\" is a byte of a name) with the C stream mode
/// `mode` ("r", "rb", ...) into `*file`, to be closed with fclose. Returns 0, or the errno value
/// of the failure with `*file` null (EINVAL for null arguments, or a name no host path can carry).
errno_t _wfopen_s(std::FILE** file, const wchar_t* name, const wchar_t* mode);

/// The host's English description of errno value `error` ("No such file or directory"), whatever
/// locale is installed, into `buffer` of `count` units, cut short to fit. 0, or EINVAL for a null
/// or empty buffer.
errno_t _wcserror_s(wchar_t* buffer, std::size_t count, int error);
