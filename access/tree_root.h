// Where a tree's root is, found before anything of the tree is tried.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "access/host_calls.h"
#include "access/trial.h"

namespace engine {

/// The root of a tree: its object and the folders above it.
struct TreeRoot {
  std::optional<ObjectId> id;  ///< its object and mount, links followed; none when they could not be told
  bool folder = false;         ///< it is a folder
  std::set<ObjectId> above;    ///< the folders above a folder root, by ".." up to "/" or the first that cannot be opened or told
};

/// The object at `path` (host bytes, opened O_PATH as given, links followed) and its mount;
/// none when it cannot be reached or told. Throws ProcessShortage.
std::optional<ObjectId> ObjectAt(HostCalls& calls, const std::string& path);

/// Finds the root at `path` (host bytes, opened O_PATH as given, links followed): nothing is
/// opened but the root and, from it, each "..". Holds at most two descriptors at a time and none
/// when it returns. Throws ProcessShortage.
TreeRoot FindTreeRoot(HostCalls& calls, const std::string& path);

}  // namespace engine
