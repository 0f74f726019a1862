// Which folders hold a mount point: a name in any other folder is on that folder's own mount.
#pragma once

#include <sys/types.h>

#include <optional>
#include <set>
#include <utility>

#include "access/host_calls.h"

namespace engine {

/// The folders (device and inode, as a path walk reaches them) that hold a mount point of this
/// process's mount namespace, read from the mount table the first time they are asked about.
class MountPointFolders {
 public:
  /// Whether the folder of `device` and `inode` is known to hold no mount point, so that every
  /// name in it is on the folder's mount. False when it holds one, and for every folder when
  /// the table cannot be read or a mount point's folder cannot be looked up (no search right on
  /// the way to it), since an unknown folder may be any of them. Throws ProcessShortage.
  bool HoldsNone(HostCalls& calls, dev_t device, ino_t inode);

 private:
  // The folders holding a mount point; none when they cannot all be told.
  static std::optional<std::set<std::pair<dev_t, ino_t>>> Read(HostCalls& calls);

  bool read_ = false;
  std::optional<std::set<std::pair<dev_t, ino_t>>> holding_;
};

}  // namespace engine
