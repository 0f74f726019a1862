#include "probe/probe_run.h"

#include <string>

#include "locations/environment_lookup.h"
#include "locations/sandbox_folder_path.h"
#include "platform/runtime_core.h"
#include "probe/console_dialogue.h"
#include "probe/message_catalogue.h"
#include "probe/probe_target.h"
#include "storage/folder_listing.h"
#include "storage/folder_resolution.h"

namespace {

// Resolves the seven locations in probe order; every lookup has finished when this returns.
// `sandboxPath` receives the profile folder's path text (empty when not found).
ProbeTargetList BuildProbeTargets(std::wstring& sandboxPath) {
  ProbeTargetList list;
  list.reserve(kProbedLocationCount);
  AddProbeTarget(list, L"SystemRoot", ResolveFolderFromPath(ReadEnvironmentText(L"SystemRoot")));
  AddProbeTarget(list, L"ProgramFiles", ResolveFolderFromPath(ReadEnvironmentText(L"ProgramFiles")));
  GetSandboxFolderPath(DeriveSandboxSid(), sandboxPath);
  AddProbeTarget(list, L"アプリケーションフォルダ", ResolveFolderFromPath(sandboxPath));
  AddProbeTarget(list, L"Tempフォルダ", ResolveFolderFromPath(ReadEnvironmentText(L"TEMP")));
  AddProbeTarget(list, L"ミュージックフォルダ", ResolveMusicLibrary());
  AddProbeTarget(list, L"システムドライブ直下", ResolveFolderFromPath(ReadSystemDriveRoot()));
  AddProbeTarget(list, L"ユーザーフォルダ", ResolveFolderFromPath(ReadEnvironmentText(L"USERPROFILE")));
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

int RunProbe() {
  InstallJapaneseLocale();
  const HRESULT initialised = RoInitialize(RO_INIT_MULTITHREADED);
  {
    std::wstring sandboxPath;
    ProbeTargetList targets = BuildProbeTargets(sandboxPath);
    for (const ProbeTarget& target : targets) PromptAndList(target);
    WriteTextLine(AllDoneLine);
    WriteTextLine(PressEnterToEndLine);
    WaitForEnter();
    sandboxPath.clear();
    ReleaseProbeTargets(targets);  // every folder goes, first to last, before the runtime does
  }
  if (SUCCEEDED(initialised)) RoUninitialize();
  ReleaseJapaneseLocale();  // everything is written; nothing of the run is left held
  return 0;
}
