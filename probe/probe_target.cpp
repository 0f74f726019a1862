#include "probe/probe_target.h"

#include "platform/path.h"
#include "platform/unique_allocation.h"
#include "storage/folder_resolution.h"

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

std::wstring NormalisedPathOf(const ProbeTarget& target) {
  if (target.folder) return GetItemPathText(target.folder);
  PWSTR out = nullptr;
  if (target.lookup.empty() || FAILED(PathAllocCanonicalize(target.lookup.c_str(), 0, &out))) return {};
  const LocalAllocation<> owned(out);
  return std::wstring(out);
}
