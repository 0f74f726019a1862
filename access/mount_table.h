// The kind of file system each mount is, as the kernel lists its mounts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "access/host_calls.h"

namespace engine {

/// The file-system type of each mount of this process's mount namespace, by the mount id statx
/// gives (STATX_MNT_ID), read from /proc/self/mountinfo: the type a mount was made with, where a
/// magic number can mislead (devtmpfs reports tmpfs's).
class MountTable {
 public:
  /// The type of mount `id`; the table is read again once when `id` is not in it (a mount made
  /// since). Empty when it cannot be told (no usable /proc). Throws ProcessShortage.
  std::string_view TypeOf(HostCalls& calls, std::uint64_t id);

  /// Fills the table from the text of a mountinfo file.
  void Parse(std::string_view mountinfo);

 private:
  void Read(HostCalls& calls);

  std::unordered_map<std::uint64_t, std::string> types_;
};

/// Whether a file system of `type` is a window into the kernel or a trigger rather than stored
/// files (proc, sysfs, devtmpfs, devpts, cgroup, cgroup2, debugfs, tracefs, securityfs, bpf,
/// configfs, pstore, efivarfs, fusectl, binfmt_misc, autofs): a scan does not enter one it was
/// not given.
bool IsPseudoFileSystem(std::string_view type);

}  // namespace engine
