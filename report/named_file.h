// Reading a file named on the command line: an expectations file, a list of paths.
#pragma once

#include <cstddef>
#include <string>

/// The most an expectations file needs to hold.
inline constexpr std::size_t kLargestExpectationsFile = std::size_t{16} << 20;
/// The most a list of paths (--files0-from) may hold.
inline constexpr std::size_t kLargestPathList = std::size_t{1} << 30;

/// Reads the whole file `name` ("-": standard input) into `*text`, its bytes decoded as every host
/// text is (a byte that is not UTF-8 is kept as one character, so no path is lost; a zero byte is
/// a zero unit). Returns false with why in `*problem`, in English, when it cannot be read whole:
/// the host's description of the error, or that it is larger than `largest` bytes.
bool ReadNamedFile(const std::wstring& name, std::size_t largest, std::wstring* text, std::wstring* problem);
