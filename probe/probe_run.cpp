#include "probe/probe_run.h"

#include "locations/environment_lookup.h"
#include "locations/location_labels.h"
#include "locations/location_path.h"
#include "locations/sandbox_folder_path.h"
#include "platform/runtime_core.h"
#include "probe/console_dialogue.h"
#include "probe/message_catalogue.h"
#include "probe/probe_target.h"
#include "storage/folder_listing.h"
#include "storage/folder_resolution.h"

namespace {

// Resolves `path` and appends the target `label`.
void AddResolvedTarget(ProbeTargetList& list, std::wstring label, const std::wstring& path) {
  AddProbeTarget(list, std::move(label), ResolveFolderFromPath(path));
}

// Resolves the seven locations, then each path given, in probe order; every lookup has finished
// when this returns. `sandboxPath` receives the profile folder's path text (empty when not found).
ProbeTargetList BuildProbeTargets(std::wstring& sandboxPath, const std::vector<std::wstring>& givenPaths) {
  ProbeTargetList list;
  list.reserve(kProbedLocationCount + givenPaths.size());
  AddResolvedTarget(list, SystemRootLabel, ReadLocationPath(L"SystemRoot", NativeFolder::kWindows).text);
  AddResolvedTarget(list, ProgramFilesLabel, ReadLocationPath(L"ProgramFiles", NativeFolder::kProgramFiles).text);
  GetSandboxFolderPath(DeriveSandboxSid(), sandboxPath);
  AddResolvedTarget(list, AppContainerLabel, sandboxPath);
  AddResolvedTarget(list, TempLabel, ReadLocationPath(L"TEMP", NativeFolder::kTemp).text);
  AddProbeTarget(list, MusicLabel, ResolveMusicLibrary());
  AddResolvedTarget(list, SystemDriveLabel, ReadSystemDriveRoot());
  AddResolvedTarget(list, ProfileLabel, ReadLocationPath(L"USERPROFILE", NativeFolder::kProfile).text);
  // A path given names what the kernel would open; its prompt shows the form it is shown in.
  for (const std::wstring& path : givenPaths) AddProbeTarget(list, path, ResolveFolderFromGivenPath(path));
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

}  // namespace

void RunProbe(const std::vector<std::wstring>& givenPaths) {
  const HRESULT initialised = RoInitialize(RO_INIT_MULTITHREADED);
  {
    std::wstring sandboxPath;
    ProbeTargetList targets = BuildProbeTargets(sandboxPath, givenPaths);
    for (const ProbeTarget& target : targets) PromptAndList(target);
    WriteTextLine(AllDoneLine);
    WriteTextLine(PressEnterToEndLine);
    WaitForEnter();
    sandboxPath.clear();
    ReleaseProbeTargets(targets);  // every folder goes, first to last, before the runtime does
  }
  if (SUCCEEDED(initialised)) RoUninitialize();
}
