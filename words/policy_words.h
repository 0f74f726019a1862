// The words a policy's line begins with, as a policy file holds them and a verdict and a report
// give them back.
#pragma once

#include "words/ascii_word.h"

/// A line that expects its right allowed.
inline constexpr AsciiWord kAllowWord = "allow";
/// A line that expects its right refused.
inline constexpr AsciiWord kDenyWord = "deny";
/// A line that leaves a tree out of the walks.
inline constexpr AsciiWord kExcludeWord = "exclude";

/// The word of a line that expects its right allowed (`allow`) or refused, as bytes.
constexpr const char* WantWord(bool allow) { return allow ? kAllowWord.bytes() : kDenyWord.bytes(); }
/// The same as wide text.
constexpr const wchar_t* WideWantWord(bool allow) { return allow ? kAllowWord.wide() : kDenyWord.wide(); }
