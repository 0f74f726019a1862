// The probed locations and their order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "storage/storage_folder_ref.h"

/// One probed location: the label shown in its prompt and its folder, empty when the location was
/// not obtained as a folder.
struct ProbeTarget {
  std::wstring label;
  StorageFolderRef folder;
};

/// The probed locations in probe order.
using ProbeTargetList = std::vector<ProbeTarget>;

/// The number of well-known locations every run probes, before any path given to it.
inline constexpr std::size_t kProbedLocationCount = 7;

/// Appends a target with `label`, taking over `folder` (left empty; the count is unchanged). An
/// empty folder is appended like any other.
void AddProbeTarget(ProbeTargetList& list, std::wstring label, StorageFolderRef&& folder);

/// Empties the list entry by entry from first to last, each entry releasing its folder and then
/// its label. (Destroying a vector promises no order of its own.)
void ReleaseProbeTargets(ProbeTargetList& list);
