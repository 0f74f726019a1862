/*
 * Builds the probe list by moving each folder in, and takes it apart entry by entry, first to
 * last.
 */
#include "probe/probe_target.h"

void AddProbeTarget(ProbeTargetList& list, std::wstring label, StorageFolderRef&& folder) {
  list.push_back(ProbeTarget{std::move(label), std::move(folder)});
}

void ReleaseProbeTargets(ProbeTargetList& list) {
  for (ProbeTarget& target : list) {
    target.folder.Reset();
    target.label = std::wstring();
  }
  list.clear();
}
