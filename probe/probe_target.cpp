#include "probe/probe_target.h"

void AddProbeTarget(ProbeTargetList& list, std::wstring label, StorageFolderRef&& folder, LocationPath path,
                    HRESULT failure) {
  list.push_back(ProbeTarget{std::move(label), std::move(folder), std::move(path), failure, "path", {}});
}

void ReleaseProbeTargets(ProbeTargetList& list) {
  for (ProbeTarget& target : list) {
    target.folder.Reset();
    target.label = std::wstring();
  }
  list.clear();
}
