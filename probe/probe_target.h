// The probed locations and their order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "locations/location_path.h"
#include "platform/base_types.h"
#include "storage/storage_folder_ref.h"

/// One probed location: the label shown in its prompt and its folder, empty when the location was
/// not obtained as a folder; for the report, where its path text came from, when the folder is
/// empty the runtime's code for why, its ASCII id, and the text its folder was looked up by.
struct ProbeTarget {
  std::wstring label;
  StorageFolderRef folder;
  LocationPath path;
  HRESULT failure = S_OK;
  std::string_view id = "path";  ///< which location: one of the seven's names, or "path" for a given one
  std::wstring lookup;           ///< empty when no lookup ran (no path, or a path refused)
};

/// The probed locations in probe order.
using ProbeTargetList = std::vector<ProbeTarget>;

/// The number of well-known locations every run probes, before any path given to it.
inline constexpr std::size_t kProbedLocationCount = 7;

/// Appends a target with `label`, where its path text came from and why the folder is empty
/// (S_OK when it is not), taking over `folder` (left empty; the count is unchanged). An empty
/// folder is appended like any other.
void AddProbeTarget(ProbeTargetList& list, std::wstring label, StorageFolderRef&& folder, LocationPath path,
                    HRESULT failure);

/// Whether a path was found for `target`: a given path always was (even ""), a location only when
/// its source gave a text.
inline bool PathWasFound(const ProbeTarget& target) {
  return !target.path.text.empty() || target.path.source == PathSource::kCommandLine;
}

/// The form of `target`'s path its lookup opened: the folder's own path when obtained, else the
/// normalised text it was looked up by; empty when no lookup ran or the text was refused.
std::wstring NormalisedPathOf(const ProbeTarget& target);

/// Empties the list entry by entry from first to last, each entry releasing its folder and then
/// its label. (Destroying a vector promises no order of its own.)
void ReleaseProbeTargets(ProbeTargetList& list);
