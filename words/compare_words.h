// The words of --compare: the lines of what changed, the count that ends them, and the messages
// about a baseline that cannot be used or was saved elsewhere or by another process. Messages
// are English whatever locale is installed.
#pragma once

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
