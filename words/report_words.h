// The words of the report, the summary and a scan: the program's name and version, the notes on
// a right not told, the causes, the errors' names and descriptions, and the messages about a file
// an option names. The script modes' other words are in words/: the policy's (policy_words.h),
// the verdict's (verdict_words.h), --compare's (compare_words.h), the command line's
// (usage_words.h), an account switch's (account_words.h), the rights' names (right_names.h).
// Messages are English whatever locale is installed.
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
/// The name a file read from standard input goes by in messages.
inline constexpr wchar_t StandardInputName[] = L"(standard input)";

/// Put after what is said of a given path holding "\" that was not reached.
inline constexpr wchar_t BackslashInNameNote[] = L" (a backslash is part of a name)";

/// The summary's reason where access stops: %1% the error's name, %2% the path.
inline constexpr wchar_t StopsAtFormat[] = L"%1% at %2%";
/// The summary's reason for a right that could not be told and met no host error.
inline constexpr AsciiWord kUnknownReasonWord = "unknown";
inline constexpr const wchar_t* UnknownReason = kUnknownReasonWord.wide();
/// What a scan's progress line counts: "12345 objects /path".
inline constexpr wchar_t ProgressWord[] = L"objects";
/// A scan's summary reason for a link, which is not followed, so nothing of it is tried.
inline constexpr AsciiWord kLinkReasonWord = "link";
/// Put before the path of a folder that was not the same when a scan went back to it.
inline constexpr AsciiWord kChangedMarkWord = "changed: ";
/// The summary's mark for a reason or a path there is none of.
inline constexpr AsciiWord kNoneMarkWord = "-";
inline constexpr const wchar_t* NoneMark = kNoneMarkWord.wide();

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
inline constexpr AsciiWord kCauseSeparatorWord = "/";

/// The message of a failure no host error is behind (a location whose source gave no path and
/// no reason).
inline constexpr wchar_t NoHostErrorMessage[] = L"the runtime gave no host error";

/// The errno's symbolic name ("EACCES"); empty for 0 or an errno the host does not name.
std::wstring ErrorNameText(int error);

/// The host's English description of the errno ("Permission denied").
std::wstring ErrorMessageText(int error);
