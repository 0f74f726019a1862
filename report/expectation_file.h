// Reading an expectations file.
#pragma once

#include <string>

/// Reads the whole file `name` ("-": standard input) into `*text`, its bytes decoded as every host
/// text is (a byte that is not UTF-8 is kept as one character, so no path is lost). Returns false
/// with why in `*problem`, in English, when it cannot be read whole: the host's description of
/// the error, or that it is larger than any expectations file needs to be (16 MiB).
bool ReadExpectationFile(const std::wstring& name, std::wstring* text, std::wstring* problem);
