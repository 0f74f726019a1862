// Every fixed text the program shows, and the names of the locale it installs.
#pragma once

/// Format of the per-target prompt: %1% the label, %2% the folder's path (or PathFailureMarker).
inline constexpr wchar_t PromptFormat[] = L"%1%(%2%)を取得します。\nEnter押下で実行";
/// Shown in the prompt in place of a path that was not obtained.
inline constexpr wchar_t PathFailureMarker[] = L"PATH取得失敗";
/// Written after the wait when the target's folder was not obtained.
inline constexpr wchar_t TargetFailureLine[] = L"取得に失敗しました";
/// First closing line.
inline constexpr wchar_t AllDoneLine[] = L"すべての処理が終了しました";
/// Second closing line.
inline constexpr wchar_t PressEnterToEndLine[] = L"Enter押下で終了します";

/// The program's version, as the build gives it.
inline constexpr wchar_t StorageProbeVersion[] = L"" STORAGE_PROBE_VERSION;
/// The program's name in its messages.
inline constexpr wchar_t ProgramName[] = L"storage-probe";
/// --help: how to call the program, on standard output.
inline constexpr wchar_t UsageText[] =
    L"Usage: storage-probe [OPTION]... [PATH]...\n"
    L"Show which folders this process can open and list: seven well-known locations, then each\n"
    L"PATH given, in order.\n"
    L"\n"
    L"By default each location's prompt waits for Enter; then the full path of every subfolder\n"
    L"and then of every file in it is written, one per line.\n"
    L"\n"
    L"  --json     write one JSON report of every location instead, with no prompt and no\n"
    L"             wait; a location not obtained says why\n"
    L"  --help     show this help and exit\n"
    L"  --version  show the version and exit\n"
    L"\n"
    L"A location comes from its Windows-named variable when that is set and not empty\n"
    L"(SystemRoot, ProgramFiles, TEMP, SystemDrive, USERPROFILE), else from where Linux keeps\n"
    L"it: /usr, /opt, $TMPDIR or /tmp, the root directory, $HOME.\n"
    L"\n"
    L"Exit status: 0 when the run reaches its end, whatever it obtained; 1 when it cannot go on\n"
    L"(one line on standard error says why); 2 for an option it does not know.\n";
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
/// An expectations file that cannot be read: %1% the program, %2% the file, %3% why.
inline constexpr wchar_t UnreadableExpectationsFormat[] = L"%1%: %2%: %3%\n";
/// A malformed line of an expectations file: %1% the file, %2% the line number, %3% what is wrong.
inline constexpr wchar_t MalformedExpectationFormat[] = L"%1%:%2%: %3%\n";
/// The name an expectations file read from standard input goes by in messages.
inline constexpr wchar_t StandardInputName[] = L"(standard input)";
/// An expectation that does not hold, on standard output: %1% "allow" or "deny", %2% the right,
/// %3% the path, %4% why.
inline constexpr wchar_t BrokenExpectationFormat[] = L"broken: %1% %2% %3%: %4%\n";

/// The Japanese locale installed at start. Its multibyte encoding is UTF-8, which is what
/// terminals speak.
inline constexpr char JapaneseLocaleName[] = "ja_JP.UTF-8";
/// Installed instead when the C library has no Japanese locale: the texts still reach the
/// console as UTF-8, since they need nothing of the locale but its encoding.
inline constexpr char FallbackLocaleName[] = "C.UTF-8";
