// The kind of file system each mount is, as the kernel lists its mounts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "access/host_calls.h"

namespace engine {

/// One mount of this process's mount namespace, as the kernel lists it.
struct Mount {
  std::uint64_t id = 0;  ///< as statx gives it (STATX_MNT_ID)
  std::string point;     ///< where it is mounted, from this process's root, escapes read (host bytes)
  std::string type;      ///< the file-system type it was made with
};

/// The mounts a mountinfo file's text lists, in its order: each line's "\NNN" escapes (octal:
/// "\040" a space, "\011" a tab, "\012" a line feed, "\134" a backslash) read back into the
/// byte they stand for. A line not of its form is skipped.
std::vector<Mount> ParseMounts(std::string_view mountinfo);

/// Every mount of this process's mount namespace, read from /proc/self/mountinfo, only when /proc
/// is the kernel's own (anything put over it could hold a FIFO there); none when it cannot be
/// read. Throws ProcessShortage.
std::vector<Mount> ListMounts(HostCalls& calls);

/// The path of the folder at `folder` (host bytes, links followed) as the mount table names it,
/// from this process's root, asked of the kernel through /proc/self/fd; none when it cannot be
/// told (no usable /proc, a folder removed or outside this process's root). Throws
/// ProcessShortage.
std::optional<std::string> MountTablePath(HostCalls& calls, const std::string& folder);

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
