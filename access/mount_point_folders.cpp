/*
 * Tells whether a folder is known to hold no mount point. On the first call it reads the mount
 * table and stats the parent folder of every mount point. It keeps the device and inode of those
 * folders as a set, or keeps no set when any step fails, and reuses that answer on every later
 * call.
 */
#include "access/mount_point_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>

#include "access/errors.h"
#include "access/mount_table.h"

namespace engine {

bool MountPointFolders::HoldsNone(HostCalls& calls, dev_t device, ino_t inode) {
  if (!read_) {
    holding_ = Read(calls);
    read_ = true;
  }
  // With no set (table unread or a folder not statted), every folder answers false.
  return holding_ && holding_->count({device, inode}) == 0;
}

std::optional<std::set<std::pair<dev_t, ino_t>>> MountPointFolders::Read(HostCalls& calls) {
  const std::vector<Mount> mounts = ListMounts(calls);
  if (mounts.empty()) return std::nullopt;  // every namespace has a root mount: the table was not read
  std::set<std::pair<dev_t, ino_t>> holding;
  for (const Mount& mount : mounts) {
    const std::size_t slash = mount.point.rfind('/');
    if (mount.point.empty() || mount.point == "/" || slash == std::string::npos) continue;
    // For "/mnt" the slash is at 0, so the folder is "/"; for "/a/b" it is "/a".
    const std::string folder = slash == 0 ? "/" : mount.point.substr(0, slash);
    struct statx raw;
    const int failed = calls.Statx(AT_FDCWD, folder.c_str(), AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO, &raw);
    if (FileSystemError(-failed, "cannot read the mount table") != 0) return std::nullopt;
    holding.emplace(makedev(raw.stx_dev_major, raw.stx_dev_minor), raw.stx_ino);
  }
  return holding;
}

}  // namespace engine
