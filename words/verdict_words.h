// The words of a verdict on a policy: the lines of what broke, the count that ends it, and the
// why of each judgement. Messages are English whatever locale is installed.
#pragma once

#include "words/right.h"

/// The path of an expectation as a verdict shows it, when it was tried elsewhere than written
/// ("~/x"): %1% as written, %2% the path tried.
inline constexpr wchar_t TriedPathFormat[] = L"%1% (tried %2%)";
/// The verdict's last line begins with how many judgements held: %1% how many.
inline constexpr wchar_t HeldCountFormat[] = L"%1% held";
/// Then, when one of them held only because its path does not exist.
inline constexpr wchar_t OneMissingCount[] = L" (1 on a path that does not exist)";
/// Or, when more did: %1% how many.
inline constexpr wchar_t MissingCountFormat[] = L" (%1% on paths that do not exist)";
/// Then, when some are broken: %1% how many.
inline constexpr wchar_t BrokenCountFormat[] = L", %1% broken";
/// Then, when exclusions left objects out of the walks: %1% how many.
inline constexpr wchar_t LeftOutCountFormat[] = L", %1% left out";
/// An expectation that does not hold, on standard output: %1% "allow" or "deny", %2% the right,
/// %3% the path, %4% why.
inline constexpr wchar_t BrokenExpectationFormat[] = L"broken: %1% %2% %3%: %4%\n";
/// The same line when two or more files are judged, so that it says which one to fix: %1% the
/// file, %2% the line number, %3% "allow" or "deny", %4% the right, %5% the path, %6% why.
inline constexpr wchar_t BrokenExpectationInFileFormat[] = L"broken: %1%:%2%: %3% %4% %5%: %6%\n";

/// One object and right that breaks a subtree rule: %1% the object, %2% "allow" or "deny", %3%
/// the right, %4% the rule's path as written, %5% its line, %6% why.
inline constexpr wchar_t BrokenUnderRuleFormat[] = L"broken: %1%: %2% %3% %4% (line %5%): %6%\n";
/// The same line when two or more files are judged: %5% the file, %6% the line, %7% why.
inline constexpr wchar_t BrokenUnderRuleInFileFormat[] = L"broken: %1%: %2% %3% %4% (%5%:%6%): %7%\n";

/// The why of an expectation whose right was allowed: "it was read", "it was listed", "it could
/// be written".
const wchar_t* AllowedWhy(Right right);
/// The why of an expectation to write a file that may only be appended to, which was allowed.
inline constexpr wchar_t AppendedWhy[] = L"it could be appended to";
/// Put before what is known of a right that could not be told.
inline constexpr wchar_t UnknownWhyPrefix[] = L"unknown: ";
/// Put before the error's name for a "deny" that holds because the path is hidden from the
/// process (not reached for ENOENT, ENOTDIR, or EACCES at a folder on the way).
inline constexpr wchar_t HiddenWhyPrefix[] = L"hidden: ";
/// The why of a "deny write" on a path missing from a segment on, in a folder that allows
/// writing: the process could create it (`mkdir -p` and then the name).
inline constexpr wchar_t CreatableWhy[] = L"it could be created";

/// The why of a "deny" over a tree that cannot be told for the entries of a folder that can be
/// searched but not listed: %1% the error's name of its listing.
inline constexpr wchar_t UnlistedWhyFormat[] =
    L"unknown: what is in it cannot be told: its entries cannot be listed (%1%), yet a name in it can be opened";
/// The why of a "deny" over a tree on what is in a mount of a pseudo file system that a walk
/// does not enter: %1% its type ("proc").
inline constexpr wchar_t NotEnteredWhyFormat[] =
    L"unknown: what is in it was not judged: a walk does not enter a %1% file system";
/// The why of a subtree rule that held on every object it decided.
inline constexpr wchar_t HeldWhy[] = L"held";
/// The why of an "allow" over a tree whose root was left out, so its right was never asked there.
inline constexpr wchar_t AllowRootLeftOutWhy[] =
    L"unknown: its root was left out, so nothing shows that it allows the right";
/// The why of a subtree rule broken where its tree changed while it was walked.
inline constexpr wchar_t ChangedWhy[] = L"it was moved or replaced while its tree was walked";

/// The why of each rule of a tree whose walk ended before its end.
inline constexpr wchar_t UnfinishedWhy[] =
    L"unknown: the walk could not finish (a folder was moved or replaced), so not every object was judged";
