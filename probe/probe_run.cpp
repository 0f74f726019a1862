#include "probe/probe_run.h"

#include <iostream>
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
#include "probe/json_report.h"
#include "probe/message_catalogue.h"
#include "probe/probe_target.h"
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
void AddGivenPath(ProbeTargetList& list, const std::wstring& given) {
  const DWORD needed = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  std::wstring full(needed, L'\0');
  const DWORD length = needed ? GetFullPathNameW(given.c_str(), needed, full.data(), nullptr) : 0;
  if (length == 0 || length >= needed) {
    const DWORD error = GetLastError();
    const HRESULT failure = length == 0 && error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_INVALIDARG;
    AddProbeTarget(list, given, StorageFolderRef(), {given, PathSource::kCommandLine}, failure);
    return;
  }
  full.resize(length);
  AddResolvedTarget(list, "path", given, {given, PathSource::kCommandLine}, &full);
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

// Answers --help, --version or an unknown option; returns the exit status.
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
      std::wcerr << boost::wformat(UnknownOptionFormat) % ProgramName % ConsoleSafeText(line.unknown, true);
      std::wcerr.flush();
      return 2;
    case CommandLine::Action::kProbe:
      break;
  }
  return 0;
}

}  // namespace

int RunProbe(int argc, const wchar_t* const* argv) {
  InstallJapaneseLocale();
  const CommandLine line = ParseCommandLine(argc, argv);
  if (line.action != CommandLine::Action::kProbe) {
    const int status = AnswerCommandLine(line);
    ReleaseJapaneseLocale();
    return status;
  }
  const HRESULT initialised = RoInitialize(RO_INIT_MULTITHREADED);
  {
    std::wstring sandboxPath;
    ProbeTargetList targets = BuildProbeTargets(sandboxPath, line.paths, line.json);
    if (line.json) {
      WriteJsonReport(targets, StorageProbeVersion);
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
  ReleaseJapaneseLocale();  // everything is written; nothing of the run is left held
  return 0;
}
