#include "probe/probe_run.h"

#include <iostream>
#include <string>
#include <vector>

#include <boost/format.hpp>

#include "locations/environment_lookup.h"
#include "locations/location_path.h"
#include "locations/sandbox_folder_path.h"
#include "platform/runtime_core.h"
#include "probe/command_line.h"
#include "probe/console_dialogue.h"
#include "probe/console_text.h"
#include "probe/json_report.h"
#include "probe/message_catalogue.h"
#include "probe/probe_target.h"
#include "storage/folder_listing.h"
#include "storage/folder_resolution.h"

namespace {

// Resolves `path` and appends the target, with why it was not obtained.
void AddResolvedTarget(ProbeTargetList& list, std::wstring label, LocationPath path) {
  HRESULT failure = S_OK;
  StorageFolderRef folder = ResolveFolderFromPath(path.text, &failure);
  AddProbeTarget(list, std::move(label), std::move(folder), std::move(path), failure);
}

// Resolves the seven locations, then each path given, in probe order; every lookup has finished
// when this returns. `sandboxPath` receives the profile folder's path text (empty when not found).
// The Music library is found without a path; its path text, which costs a second reading of the
// user's settings, is looked up only `forReport`.
ProbeTargetList BuildProbeTargets(std::wstring& sandboxPath, const std::vector<std::wstring>& givenPaths,
                                  bool forReport) {
  ProbeTargetList list;
  list.reserve(kProbedLocationCount + givenPaths.size());
  AddResolvedTarget(list, L"SystemRoot", ReadLocationPath(L"SystemRoot", NativeFolder::kWindows));
  AddResolvedTarget(list, L"ProgramFiles", ReadLocationPath(L"ProgramFiles", NativeFolder::kProgramFiles));

  HRESULT profileFailure = S_OK;
  GetSandboxFolderPath(DeriveSandboxSid(), sandboxPath, &profileFailure);
  AddResolvedTarget(list, L"アプリケーションフォルダ", {sandboxPath, PathSource::kProfileLookup, SandboxProfileName});
  if (FAILED(profileFailure)) list.back().failure = profileFailure;  // why there was no path to resolve

  AddResolvedTarget(list, L"Tempフォルダ", ReadLocationPath(L"TEMP", NativeFolder::kTemp));

  HRESULT musicFailure = S_OK;
  StorageFolderRef music = ResolveMusicLibrary(&musicFailure);
  AddProbeTarget(list, L"ミュージックフォルダ", std::move(music), forReport ? ReadMusicFolderPath() : LocationPath{},
                 musicFailure);

  const bool driveNamed = !ReadEnvironmentText(L"SystemDrive").empty();  // else the root directory
  AddResolvedTarget(list, L"システムドライブ直下",
                    {ReadSystemDriveRoot(), driveNamed ? PathSource::kEnvironment : PathSource::kNativeDefault,
                     driveNamed ? L"SystemDrive" : L"SystemDriveRoot"});
  AddResolvedTarget(list, L"ユーザーフォルダ", ReadLocationPath(L"USERPROFILE", NativeFolder::kProfile));
  for (const std::wstring& path : givenPaths) AddResolvedTarget(list, path, {path, PathSource::kCommandLine, L""});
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
