// The words of the command line: --help, --version, the usage errors, and the line naming the
// error a run cannot go on after.
#pragma once

/// --help: how to call the program, on standard output.
inline constexpr wchar_t UsageText[] =
    L"Usage: storage-probe [OPTION]... [PATH]...\n"
    L"Show which locations this process can open, list, read and write: seven\n"
    L"well-known locations, then each PATH given (a file or a folder; a relative one\n"
    L"from the working folder), in order.\n"
    L"\n"
    L"By default each location's prompt waits for Enter; then the full path of every\n"
    L"subfolder and then of every file in it is written, one per line.\n"
    L"\n"
    L"  --json           write one JSON report of every location instead, with no\n"
    L"                   prompt and no wait: why a location was not obtained, and its\n"
    L"                   read, list and write rights, each really tried\n"
    L"  --summary        write one line per location instead: its rights as r l w\n"
    L"                   and the first reason one is missing\n"
    L"  --expect FILE    check the expectations in FILE (\"-\": standard input), one a\n"
    L"                   line: allow|deny read|list|write PATH, PATH/** for a whole\n"
    L"                   tree; write one line per broken one (with --json, put the\n"
    L"                   verdicts in the report instead), then a count; may be given\n"
    L"                   more than once; a path \"~/...\" is under HOME\n"
    L"  -q, --quiet      with --expect: write nothing, the status says the verdict\n"
    L"  --given-only     with a script mode: leave the seven locations out\n"
    L"  --as USER[:GROUP]\n"
    L"                   become the account USER (root only) before probing: a\n"
    L"                   name, else a uid (one with no entry is taken as given, in\n"
    L"                   the group of its number), in GROUP if given (a name, else\n"
    L"                   a gid); its groups and environment, no capability left\n"
    L"  --files0-from=FILE\n"
    L"                   with a script mode: probe the paths in FILE (\"-\":\n"
    L"                   standard input) too, each ended by a zero byte, as\n"
    L"                   find -print0 writes them\n"
    L"\n"
    L"  -r, --recursive  with --json or --summary: scan each PATH as a whole tree,\n"
    L"                   each object below it tried as one path is; links below a\n"
    L"                   PATH are not followed, pseudo file systems not entered\n"
    L"  --max-depth=N    enter no folder deeper than N (0: each PATH alone)\n"
    L"  -x, --one-file-system\n"
    L"                   enter no other mount\n"
    L"  --exclude=PATH   leave out the object the scan writes as PATH, and all\n"
    L"                   below it\n"
    L"  --only=RIGHT[,RIGHT...]\n"
    L"                   try only these rights (read, list, write), and write only\n"
    L"                   the objects where one was allowed\n"
    L"\n"
    L"  --compare BASELINE\n"
    L"                   probe again as the report or scan saved in BASELINE (from\n"
    L"                   --json or --json -r; \"-\": standard input) recorded, its\n"
    L"                   paths and options, as its uid, gid and groups (root\n"
    L"                   switches to them as --as does), and write one line per\n"
    L"                   change: gained RIGHT PATH, lost RIGHT PATH, appeared PATH,\n"
    L"                   gone PATH, kind PATH OLD NEW; a last line counts the\n"
    L"                   objects unchanged and changed\n"
    L"\n"
    L"  -h, --help       show this help and exit\n"
    L"  -V, --version    show the version and exit\n"
    L"  --               end of options: every argument after it is a PATH\n"
    L"\n"
    L"A location comes from its Windows-named variable when that is set and not\n"
    L"empty (SystemRoot, ProgramFiles, TEMP, SystemDrive, USERPROFILE), else from\n"
    L"where Linux keeps it: /usr, /opt, $TMPDIR or /tmp, the root directory, $HOME.\n"
    L"\n"
    L"Exit status:\n"
    L"  0  the run reached its end, whatever it found (with --expect: every\n"
    L"     expectation held; with --compare: nothing changed)\n"
    L"  1  with --expect: an expectation is broken; with --compare: something\n"
    L"     changed; otherwise: the run could not go on (one line on standard error\n"
    L"     says why)\n"
    L"  2  a usage error; with --expect or --compare: a file that cannot be read\n"
    L"     or used, or a run that could not go on\n"
    L"\n"
    L"Full documentation: man storage-probe\n";
/// --version: the program's name and version, on standard output.
inline constexpr wchar_t VersionFormat[] = L"%1% %2%\n";
/// An option the program does not know, on standard error: %1% the program, %2% the option.
inline constexpr wchar_t UnknownOptionFormat[] =
    L"%1%: unrecognized option '%2%'\nTry '%1% --help' for more information.\n";
/// An option given without the argument it needs: %1% the program, %2% the option.
inline constexpr wchar_t MissingArgumentFormat[] =
    L"%1%: option '%2%' requires an argument\nTry '%1% --help' for more information.\n";
/// Two options that exclude each other: %1% the program, %2% and %3% the options.
inline constexpr wchar_t ConflictingOptionsFormat[] =
    L"%1%: options '%2%' and '%3%' cannot be used together\nTry '%1% --help' for more information.\n";
/// Standard input named twice as an expectations file: %1% the program, %2% the option.
inline constexpr wchar_t StandardInputTwiceFormat[] =
    L"%1%: standard input ('-') can be given to %2% only once\nTry '%1% --help' for more information.\n";
/// An option's argument it cannot take: %1% the program, %2% the option, %3% the argument.
inline constexpr wchar_t BadArgumentFormat[] =
    L"%1%: invalid argument '%3%' for '%2%'\nTry '%1% --help' for more information.\n";
/// --as where this process may not switch accounts: %1% the program.
inline constexpr wchar_t AsNotPermittedFormat[] =
    L"%1%: --as needs the capabilities CAP_SETUID and CAP_SETGID (root's, unless they were dropped) to "
    L"switch accounts\n"
    L"Try '%1% --help' for more information.\n";
/// --as naming no account: %1% the program, %2% the USER given.
inline constexpr wchar_t AsUnknownAccountFormat[] =
    L"%1%: --as: no account '%2%' in the account database, and it is no uid\n"
    L"Try '%1% --help' for more information.\n";
/// --as naming no account by a number no uid can be: %1% the program, %2% the USER given.
inline constexpr wchar_t AsUidTooLargeFormat[] =
    L"%1%: --as: no account '%2%' in the account database, and no uid is that large (the largest is "
    L"4294967294)\nTry '%1% --help' for more information.\n";
/// --as naming no group: %1% the program, %2% the GROUP given.
inline constexpr wchar_t AsUnknownGroupFormat[] =
    L"%1%: --as: no group '%2%' in the group database, and it is no gid\n"
    L"Try '%1% --help' for more information.\n";
/// --as naming no group by a number no gid can be: %1% the program, %2% the GROUP given.
inline constexpr wchar_t AsGidTooLargeFormat[] =
    L"%1%: --as: no group '%2%' in the group database, and no gid is that large (the largest is "
    L"4294967294)\nTry '%1% --help' for more information.\n";
/// A switch that failed or did not hold: %1% the program, %2% the account, %3% the step
/// (SwitchStepText), %4% why (the errno's description, or SwitchDidNotHold).
inline constexpr wchar_t AsFailedFormat[] = L"%1%: cannot become '%2%': %3%: %4%\n";
/// A path given with an option that probes the paths its file records: %1% the program, %2% the
/// option, %3% the first path given.
inline constexpr wchar_t TakesNoPathsFormat[] =
    L"%1%: option '%2%' takes no path ('%3%' given): it probes the paths its baseline records\n"
    L"Try '%1% --help' for more information.\n";
/// An option given again that may be given once: %1% the program, %2% the option.
inline constexpr wchar_t GivenTwiceFormat[] =
    L"%1%: option '%2%' may be given only once\nTry '%1% --help' for more information.\n";
/// An option that means something only with another: %1% the program, %2% the option, %3% the
/// options it needs, quoted.
inline constexpr wchar_t NeedsOptionFormat[] =
    L"%1%: option '%2%' needs %3%\nTry '%1% --help' for more information.\n";

/// The line on standard error of a run ended by an error it does not handle, when nothing names
/// that error.
inline constexpr wchar_t UnknownErrorMessage[] = L"unknown error";
/// The same when memory ran short.
inline constexpr wchar_t OutOfMemoryMessage[] = L"out of memory";
