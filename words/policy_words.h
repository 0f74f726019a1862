// The words of a policy file (an expectations file): the words its lines begin with, as the file
// holds them and a verdict and a report give them back, and the messages about a malformed line.
// Messages are English whatever locale is installed.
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

/// A malformed line of an expectations file: %1% the file, %2% the line number, %3% what is wrong.
inline constexpr wchar_t MalformedExpectationFormat[] = L"%1%:%2%: %3%\n";
/// What is wrong with a malformed line: %1% the first word found (FoundWordFormat, or
/// NothingFound).
inline constexpr wchar_t ExpectedWantFormat[] = L"expected 'allow', 'deny' or 'exclude', found %1%";
/// %1% the first word, %2% the second word found.
inline constexpr wchar_t ExpectedRightFormat[] = L"expected 'read', 'list' or 'write' after '%1%', found %2%";
/// %1% and %2% the first two words.
inline constexpr wchar_t ExpectedPathFormat[] = L"expected a path after '%1% %2%'";
inline constexpr wchar_t ZeroBytePath[] = L"a path cannot hold a zero byte";
/// A path under another user's home, which a policy does not read: %1% "~name".
inline constexpr wchar_t OtherHomeFormat[] =
    L"'%1%' is not read as a home folder: write '~/' for this process's, or './%1%' for a folder of that name";
/// A path under the home folder when the process checking has none.
inline constexpr wchar_t NoHomeForTilde[] = L"'~' names the home folder, and HOME is not set";
/// A subtree rule for a root and right that an earlier one has: %1% the right, %2% its line.
inline constexpr wchar_t RepeatedSubtreeFormat[] = L"this tree already has a rule for '%1%', on line %2%";
/// The same for an earlier rule of another file: %1% the right, %2% that file, %3% its line.
inline constexpr wchar_t RepeatedSubtreeInFileFormat[] = L"this tree already has a rule for '%1%', in %2%:%3%";
/// A line ending in a space or a tab, which no path that means what it says ends with.
inline constexpr wchar_t BlankAtLineEnd[] =
    L"a blank at the end of the line: a name that ends in a space or a tab cannot be written";
/// A line ending in another character that shows as nothing or as a blank (a carriage return
/// left by a second one, a form feed, a no-break space, ...), which no path that means what it
/// says ends with.
inline constexpr wchar_t InvisibleAtLineEnd[] =
    L"an invisible character at the end of the line (a carriage return, a form feed, a no-break space, ...): a "
    L"name that ends in one cannot be written";
/// A path holding "**" other than as its whole last segment.
inline constexpr wchar_t MisplacedSubtreeMarker[] =
    L"'**' marks a tree only as the whole last segment ('/a/**'); it cannot stand anywhere else";
/// An "exclude" line with no path after it.
inline constexpr wchar_t ExpectedExcludedPath[] = L"expected a path after 'exclude'";
/// A file that checks nothing never passes for one that holds.
inline constexpr wchar_t NoExpectation[] = L"no expectation in the file";
/// A word found where another was expected: %1% the word.
inline constexpr wchar_t FoundWordFormat[] = L"'%1%'";
/// Where a word was expected and the line ended.
inline constexpr wchar_t NothingFound[] = L"nothing";
