#include "probe/probe_run.h"

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <boost/format.hpp>

#include "locations/environment_lookup.h"
#include "locations/location_path.h"
#include "locations/sandbox_folder_path.h"
#include "platform/kernel.h"
#include "platform/path.h"
#include "platform/runtime_core.h"
#include "platform/unique_allocation.h"
#include "probe/command_line.h"
#include "probe/console_dialogue.h"
#include "probe/console_text.h"
#include "probe/expectation_file.h"
#include "probe/expectation_verdict.h"
#include "probe/expectations.h"
#include "probe/json_report.h"
#include "probe/message_catalogue.h"
#include "probe/probe_target.h"
#include "probe/summary_report.h"
#include "probe/target_access.h"
#include "storage/folder_listing.h"
#include "storage/folder_resolution.h"

namespace {

// Resolves `lookup` (by default the path text itself) and appends the target `id`, with why it
// was not obtained. A path that its source could not give is not looked up: its source's reason
// stands.
void AddResolvedTarget(ProbeTargetList& list, std::string_view id, std::wstring label, LocationPath path,
                       const std::wstring* lookup = nullptr) {
  HRESULT failure = path.failure;
  StorageFolderRef folder;
  std::wstring lookedUp;
  if (!path.text.empty() || SUCCEEDED(failure)) {
    lookedUp = lookup ? *lookup : path.text;
    folder = ResolveFolderFromPath(lookedUp, &failure);
  }
  AddProbeTarget(list, std::move(label), std::move(folder), std::move(path), failure);
  list.back().id = id;
  list.back().lookup = std::move(lookedUp);
}

// A path given on the command line, looked up by its full path: a relative one is joined to the
// current directory, and every "\" in it separates, whatever the run found, so the same argument
// always names the same folder.
void AddGivenPath(ProbeTargetList& list, const std::wstring& given, std::string_view id = "path") {
  const DWORD needed = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  std::wstring full(needed, L'\0');
  const DWORD length = needed ? GetFullPathNameW(given.c_str(), needed, full.data(), nullptr) : 0;
  if (length == 0 || length >= needed) {
    const DWORD error = GetLastError();
    const HRESULT failure = length == 0 && error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_INVALIDARG;
    AddProbeTarget(list, given, StorageFolderRef(), {given, PathSource::kCommandLine}, failure);
    list.back().id = id;
    return;
  }
  full.resize(length);
  AddResolvedTarget(list, id, given, {given, PathSource::kCommandLine}, &full);
}

// Resolves the seven locations, then each path given, in probe order; every lookup has finished
// when this returns. `sandboxPath` receives the profile folder's path text (empty when not found).
// The dialogue takes the Music library as the runtime hands it out; the report needs its path
// text and where it came from too, and looks that text up instead, so that the user's settings
// are read once either way.
ProbeTargetList BuildProbeTargets(std::wstring& sandboxPath, const std::vector<std::wstring>& givenPaths,
                                  bool forReport) {
  ProbeTargetList list;
  list.reserve(kProbedLocationCount + givenPaths.size());
  AddResolvedTarget(list, "system-root", L"SystemRoot", ReadLocationPath(L"SystemRoot", NativeFolder::kWindows));
  AddResolvedTarget(list, "program-files", L"ProgramFiles", ReadLocationPath(L"ProgramFiles", NativeFolder::kProgramFiles));

  HRESULT profileFailure = S_OK;
  GetSandboxFolderPath(DeriveSandboxSid(), sandboxPath, &profileFailure);
  AddResolvedTarget(list, "app-container", L"アプリケーションフォルダ",
                    {sandboxPath, PathSource::kProfileLookup, SandboxProfileName, L"", profileFailure});

  AddResolvedTarget(list, "temp", L"Tempフォルダ", ReadLocationPath(L"TEMP", NativeFolder::kTemp));

  if (forReport) {
    AddResolvedTarget(list, "music", L"ミュージックフォルダ", ReadMusicFolderPath());
  } else {
    HRESULT musicFailure = S_OK;
    StorageFolderRef music = ResolveMusicLibrary(&musicFailure);
    AddProbeTarget(list, L"ミュージックフォルダ", std::move(music), LocationPath{}, musicFailure);
    list.back().id = "music";
  }

  const bool driveNamed = !ReadEnvironmentText(L"SystemDrive").empty();  // else the root directory
  AddResolvedTarget(list, "system-drive", L"システムドライブ直下",
                    {ReadSystemDriveRoot(), driveNamed ? PathSource::kEnvironment : PathSource::kNativeDefault,
                     driveNamed ? L"SystemDrive" : L"SystemDriveRoot"});
  AddResolvedTarget(list, "profile", L"ユーザーフォルダ", ReadLocationPath(L"USERPROFILE", NativeFolder::kProfile));
  for (const std::wstring& path : givenPaths) AddGivenPath(list, path);
  return list;
}

// One target's turn: its prompt, the wait for Enter, then its listing or its failure line.
void PromptAndList(const ProbeTarget& target) {
  const std::wstring pathText = target.folder ? GetItemPathText(target.folder) : std::wstring();
  ShowTargetPrompt(target.label, pathText.empty() ? PathFailureMarker : pathText.c_str());
  WaitForEnter();
  if (target.folder) {
    ListFolderContents(target.folder, WriteTextLine);
  } else {
    WriteTextLine(TargetFailureLine);
  }
  WriteEmptyLine();
}

// Answers --help, --version or a usage error; returns the exit status.
int AnswerCommandLine(const CommandLine& line) {
  switch (line.action) {
    case CommandLine::Action::kHelp:
      std::wcout << UsageText;
      std::wcout.flush();
      return 0;
    case CommandLine::Action::kVersion:
      std::wcout << boost::wformat(VersionFormat) % ProgramName % StorageProbeVersion;
      std::wcout.flush();
      return 0;
    case CommandLine::Action::kUsageError:
      switch (line.usage) {
        case CommandLine::UsageError::kMissingArgument:
          std::wcerr << boost::wformat(MissingArgumentFormat) % ProgramName % line.culprit;
          break;
        case CommandLine::UsageError::kConflict:
          std::wcerr << boost::wformat(ConflictingOptionsFormat) % ProgramName % line.culprit % line.other;
          break;
        default:
          std::wcerr << boost::wformat(UnknownOptionFormat) % ProgramName % ConsoleSafeText(line.culprit, true);
          break;
      }
      std::wcerr.flush();
      return 2;
    case CommandLine::Action::kProbe:
      break;
  }
  return 0;
}

// Reads the expectations file `name` into `*expectations`; false, having said why on standard
// error, when it cannot be read or a line is malformed.
bool LoadExpectations(const std::wstring& name, std::vector<Expectation>* expectations) {
  const std::wstring shown = ConsoleSafeText(name == L"-" ? StandardInputName : name, true);
  std::wstring text, problem;
  if (!ReadExpectationFile(name, &text, &problem)) {
    std::wcerr << boost::wformat(UnreadableExpectationsFormat) % ProgramName % shown % problem;
    std::wcerr.flush();
    return false;
  }
  ExpectationError error;
  if (!ParseExpectations(text, expectations, &error)) {
    std::wcerr << boost::wformat(MalformedExpectationFormat) % shown % error.line % ConsoleSafeText(error.what, true);
    std::wcerr.flush();
    return false;
  }
  return true;
}

// Appends a target (id "expected") for each path the expectations name, once however many lines
// name it, and points each expectation at its target.
void AddExpectedTargets(ProbeTargetList& list, std::vector<Expectation>& expectations) {
  std::map<std::wstring, std::size_t> targetOf;
  for (Expectation& expectation : expectations) {
    const auto [at, added] = targetOf.try_emplace(expectation.path, list.size());
    if (added) AddGivenPath(list, expectation.path, "expected");
    expectation.target = at->second;
  }
}

// Writes one line for each expectation that does not hold; returns whether all held.
bool WriteBrokenExpectations(const ProbeTargetList& targets, const std::vector<Expectation>& expectations) {
  std::map<std::size_t, ItemAccess> accesses;  // only the expected paths' objects are tried
  bool allHeld = true;
  for (const Expectation& expectation : expectations) {
    auto at = accesses.find(expectation.target);
    if (at == accesses.end()) at = accesses.emplace(expectation.target, FindTargetAccess(targets[expectation.target])).first;
    const Verdict verdict = Judge(expectation, at->second);
    if (verdict.held) continue;
    allHeld = false;
    std::wcout << boost::wformat(BrokenExpectationFormat) % (expectation.allow ? L"allow" : L"deny") %
                      RightName(expectation.right) % ConsoleSafeText(expectation.path, true) %
                      ConsoleSafeText(verdict.why, true);
  }
  std::wcout.flush();
  return allHeld;
}

// The run after the command line is read and the locale installed; returns the exit status.
int Probe(const CommandLine& line) {
  std::vector<Expectation> expectations;
  if (line.expectFile && !LoadExpectations(*line.expectFile, &expectations)) return 2;
  const bool dialogue = !line.json && !line.summary && !line.expectFile;
  int status = 0;
  const HRESULT initialised = RoInitialize(RO_INIT_MULTITHREADED);
  {
    std::wstring sandboxPath;
    ProbeTargetList targets = BuildProbeTargets(sandboxPath, line.paths, !dialogue);
    if (line.expectFile) AddExpectedTargets(targets, expectations);
    if (line.json) {
      const bool held = WriteJsonReport(targets, StorageProbeVersion, line.expectFile ? &expectations : nullptr);
      status = held ? 0 : 1;
    } else if (line.expectFile) {
      status = WriteBrokenExpectations(targets, expectations) ? 0 : 1;
    } else if (line.summary) {
      WriteSummaryReport(targets);
    } else {
      for (const ProbeTarget& target : targets) PromptAndList(target);
      WriteTextLine(AllDoneLine);
      WriteTextLine(PressEnterToEndLine);
      WaitForEnter();
    }
    sandboxPath.clear();
    ReleaseProbeTargets(targets);  // every folder goes, first to last, before the runtime does
  }
  if (SUCCEEDED(initialised)) RoUninitialize();
  return status;
}

}  // namespace

int RunProbe(int argc, const wchar_t* const* argv) {
  const CommandLine line = ParseCommandLine(argc, argv);
  // Under --expect, 1 says an expectation is broken: every end the run cannot survive is 2.
  if (line.action == CommandLine::Action::kProbe && line.expectFile) SetFatalExitCode(2);
  InstallJapaneseLocale();
  const int status = line.action == CommandLine::Action::kProbe ? Probe(line) : AnswerCommandLine(line);
  ReleaseJapaneseLocale();  // everything is written; nothing of the run is left held
  return status;
}
