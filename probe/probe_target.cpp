#include "probe/probe_target.h"

void AddProbeTarget(ProbeTargetList& list, const wchar_t* label, StorageFolderRef&& folder) {
  list.push_back(ProbeTarget{label, std::move(folder)});
}

void ReleaseProbeTargets(ProbeTargetList& list) {
  for (ProbeTarget& target : list) {
    target.folder.Reset();
    target.label = std::wstring();
  }
  list.clear();
}
