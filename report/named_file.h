// Reading a file named on the command line: an expectations file, a list of paths.
#pragma once

#include <cstddef>
#include <string>

/// The most an expectations file needs to hold.
inline constexpr std::size_t kLargestExpectationsFile = std::size_t{16} << 20;
/// The most a list of paths (--files0-from) may hold.
inline constexpr std::size_t kLargestPathList = std::size_t{1} << 30;

/// Opens the file `name` now (not "-"), so that ReadNamedFile reads it later whatever this
/// process may open by then: it is about to become another account. An error is kept for
/// ReadNamedFile to give.
void OpenNamedFileNow(const std::wstring& name);

/// Reads the whole file `name` ("-": standard input) into `*text`, its bytes decoded as every host
/// text is (a byte that is not UTF-8 is kept as one character, so no path is lost; a zero byte is
/// a zero unit). Returns false with why in `*problem`, in English, when it cannot be read whole:
/// the host's description of the error, or that it is larger than `largest` bytes. A file opened
/// by OpenNamedFileNow is read from what was opened then (or its error given), once.
bool ReadNamedFile(const std::wstring& name, std::size_t largest, std::wstring* text, std::wstring* problem);
