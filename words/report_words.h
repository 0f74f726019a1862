// Every word the script modes show: the report's notes and messages, the verdict's lines, and
// the messages about an expectations file. Messages are English whatever locale is installed.
#pragma once

#include <string>

#include "access/path_access.h"
#include "access/process_identity.h"
#include "words/ascii_word.h"
#include "words/right.h"

/// The program's version, as the build gives it.
inline constexpr wchar_t StorageProbeVersion[] = L"" STORAGE_PROBE_VERSION;
/// The program's name in its messages and its report, and in a baseline it reads.
inline constexpr AsciiWord kProgramWord = "storage-probe";
/// The same as wide text, for the messages.
inline constexpr const wchar_t* ProgramName = kProgramWord.wide();

/// A file named on the command line that cannot be read: %1% the program, %2% the file, %3% why.
inline constexpr wchar_t UnreadableFileFormat[] = L"%1%: %2%: %3%\n";
/// Why a file named on the command line is refused when it is too large for its use: %1% the
/// most it may hold, in MiB.
inline constexpr wchar_t TooLargeFormat[] = L"larger than %1% MiB";
/// An empty path in a list of paths: %1% the program, %2% the file, %3% which path it is (1 for
/// the first).
inline constexpr wchar_t EmptyListedPathFormat[] = L"%1%: %2%: path %3% is empty\n";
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
/// The name an expectations file read from standard input goes by in messages.
inline constexpr wchar_t StandardInputName[] = L"(standard input)";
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
/// --compare's line for a right not allowed in the baseline and allowed now: %1% the right
/// ("read", "list", "write"), %2% the path.
inline constexpr wchar_t GainedFormat[] = L"gained %1% %2%\n";
/// --compare's line for a right allowed in the baseline and not now: %1% the right, %2% the path.
inline constexpr wchar_t LostFormat[] = L"lost %1% %2%\n";
/// --compare's line for an object reached now and not in the baseline: %1% the path.
inline constexpr wchar_t AppearedFormat[] = L"appeared %1%\n";
/// --compare's line for an object reached in the baseline and not now: %1% the path.
inline constexpr wchar_t GoneFormat[] = L"gone %1%\n";
/// --compare's line for an object reached as another kind: %1% the path, %2% the kind in the
/// baseline, %3% the kind now.
inline constexpr wchar_t KindChangedFormat[] = L"kind %1% %2% %3%\n";
/// --compare's last line: %1% the objects unchanged, %2% the objects changed.
inline constexpr wchar_t ComparedFormat[] = L"%1% unchanged, %2% changed\n";
/// A comparison whose walk met a folder changed while it was walked (its path): no count.
inline constexpr wchar_t ComparisonNotWholeFormat[] =
    L"%1%: %2%: changed while it was walked, so the comparison is not whole: compare again\n";
/// A line of a baseline's JSON Lines that cannot be used: %1% the program, %2% the file, %3%
/// the line number, %4% why.
inline constexpr wchar_t BaselineLineProblemFormat[] = L"%1%: %2%:%3%: %4%\n";
/// Why a baseline cannot be used: it holds nothing.
inline constexpr wchar_t BaselineEmpty[] = L"empty: not a report or a scan of storage-probe";
/// It is not JSON: %1% the byte where the reader gave up.
inline constexpr wchar_t BaselineNotJsonFormat[] = L"not JSON (at byte %1%): not a report or a scan of storage-probe";
/// A line of its JSON Lines is not JSON.
inline constexpr wchar_t BaselineLineNotJson[] = L"not JSON";
/// It names no program.
inline constexpr wchar_t BaselineNoProgram[] = L"not a report or a scan of storage-probe: it names no program";
/// Another program wrote it: %1% its "program", as JSON.
inline constexpr wchar_t BaselineOtherProgramFormat[] = L"not a report or a scan of storage-probe: its program is %1%";
/// Its form is one this version does not read: %1% its "schema", as JSON, or BaselineNoSchema.
inline constexpr wchar_t BaselineSchemaFormat[] = L"schema %1% is not one this version reads (it reads schema 1)";
/// The "schema" of a baseline that has none.
inline constexpr wchar_t BaselineNoSchema[] = L"none";
/// A baseline saved by another process than this one: %1% the program, %2% the file, %3% the
/// members of "process" that differ ("uid, groups").
inline constexpr wchar_t BaselineOtherProcessFormat[] =
    L"%1%: %2%: saved by another process (its %3% differ): a change may be the process's, not the system's\n";
/// A scan's baseline with relative paths, saved in another working folder: %1% the program, %2%
/// the file, %3% the folder it was saved in (or BaselineNoFolder).
inline constexpr wchar_t BaselineOtherFolderFormat[] =
    L"%1%: %2%: its relative paths were read from %3%: compare it there, where they name the same trees\n";
/// The folder of a baseline that does not record where it was saved.
inline constexpr wchar_t BaselineNoFolder[] = L"a working folder it does not record";
/// It does not say what its run was asked.
inline constexpr wchar_t BaselineNoRequest[] =
    L"it records no request (a version before --compare wrote it): save it again with this version";
/// A member is not of the documented form: %1% where it is ("locations[3].access.read").
inline constexpr wchar_t BaselineMalformedFormat[] = L"'%1%' is missing or not of its form";
/// A line of a baseline longer than it may be: %1% the most, in MiB.
inline constexpr wchar_t BaselineLineTooLongFormat[] =
    L"longer than %1% MiB, the most a line of a baseline may hold: not read further";
/// A baseline saved with other ids than this process has, which it cannot take: %1% the
/// program, %2% the file, %3% the baseline's ids, %4% this process's (each as IdsFormat).
inline constexpr wchar_t BaselineOtherIdsFormat[] =
    L"%1%: %2%: the baseline was saved as %3%; this process is %4%, and cannot switch to them: "
    L"compare it as that account, or as root\n";
/// A process's ids in a message: %1% the uid, %2% the gid, %3% the supplementary groups
/// (IdsNoGroups for none).
inline constexpr wchar_t IdsFormat[] = L"uid %1% gid %2% groups %3%";
/// The supplementary groups of a process that has none.
inline constexpr wchar_t IdsNoGroups[] = L"(none)";
/// An id that cannot be read.
inline constexpr wchar_t IdUnknown[] = L"unknown";
/// A baseline that does not record the ids its process asked as: %1% the program, %2% the file.
inline constexpr wchar_t BaselineNoIdsFormat[] =
    L"%1%: %2%: it records no ids of the process that saved it (its process's uid, gid or groups are "
    L"null), so nothing can ask as it asked: save it again with this version\n";
/// A switch to a baseline's ids that failed or did not hold: %1% the program, %2% the file, %3%
/// its ids (as IdsFormat), %4% the step, %5% why.
inline constexpr wchar_t BaselineSwitchFailedFormat[] = L"%1%: %2%: cannot switch to %3%: %4%: %5%\n";
/// A scan's JSON Lines that stop before the "end" record.
inline constexpr wchar_t BaselineNoEnd[] = L"it ends before its end record";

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

/// Put after what is said of a given path holding "\" that was not reached.
inline constexpr wchar_t BackslashInNameNote[] = L" (a backslash is part of a name)";

/// The summary's reason where access stops: %1% the error's name, %2% the path.
inline constexpr wchar_t StopsAtFormat[] = L"%1% at %2%";
/// The summary's reason for a right that could not be told and met no host error.
inline constexpr wchar_t UnknownReason[] = L"unknown";
/// What a scan's progress line counts: "12345 objects /path".
inline constexpr wchar_t ProgressWord[] = L"objects";
/// A scan's summary reason for a link, which is not followed, so nothing of it is tried.
inline constexpr wchar_t LinkReason[] = L"link";
/// Put before the path of a folder that was not the same when a scan went back to it.
inline constexpr wchar_t ChangedMark[] = L"changed: ";
/// The summary's mark for a reason or a path there is none of.
inline constexpr wchar_t NoneMark[] = L"-";

/// Why a right could not be told or was not tried, for a note of the engine's: "not tried: " or
/// "cannot be told: " and why; empty for kNone.
std::wstring NoteText(engine::Note note);
/// Put before "not tried: " and a note's why where the kernel's access check allows the right
/// that was not tried (an allowance of the check is never an answer: it does not see Landlock).
inline constexpr wchar_t CheckAllowsPrefix[] = L"the access check allows it; ";
/// Why `trial`'s right could not be told or was not tried: NoteText of its note, or, when the
/// access check allows it, CheckAllowsPrefix, "not tried: " and the note's why.
std::wstring NoteText(const engine::Trial& trial);

/// The name of why a right was refused, as the report's "cause" and the summary's reason
/// ("EACCES/permissions") give it: "read-only-file-system", "file-attribute", "permissions",
/// "security-policy"; null for a cause that is not known.
const char* CauseName(engine::Cause cause);
/// The report's name of a seccomp mode: "disabled", "strict", "filter".
const char* SeccompName(engine::SeccompMode mode);
/// The report's name of a user namespace: "initial", "nested".
const char* UserNamespaceName(engine::UserNamespace space);
/// Between an error's name and its cause in a summary's reason.
inline constexpr wchar_t CauseSeparator[] = L"/";

/// The message of a failure no host error is behind (a location whose source gave no path and
/// no reason).
inline constexpr wchar_t NoHostErrorMessage[] = L"the runtime gave no host error";

/// The errno's symbolic name ("EACCES"); empty for 0 or an errno the host does not name.
std::wstring ErrorNameText(int error);

/// The host's English description of the errno ("Permission denied").
std::wstring ErrorMessageText(int error);
