#include "access/tree_root.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "access/descriptor.h"
#include "access/errors.h"

namespace engine {
namespace {

constexpr const char* kDuring = "cannot find a tree's root";

// ".." steps taken at most: the kernel's paths are far shallower.
constexpr std::size_t kMostFoldersAbove = 4096;

// The object open at `fd` and its mount, or none when they cannot be told.
std::optional<ObjectId> IdOf(HostCalls& calls, int fd, bool* folder = nullptr) {
  struct statx status;
  const unsigned wanted = STATX_TYPE | STATX_INO | STATX_MNT_ID;
  if (FileSystemError(-calls.Statx(fd, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, wanted, &status), kDuring) != 0 ||
      (status.stx_mask & STATX_MNT_ID) == 0) {
    return std::nullopt;
  }
  if (folder) *folder = S_ISDIR(status.stx_mode);
  return ObjectId{makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino, status.stx_mnt_id};
}

}  // namespace

std::optional<ObjectId> ObjectAt(HostCalls& calls, const std::string& path) {
  const Descriptor object(calls, calls.OpenAt(AT_FDCWD, path.c_str(), O_PATH | O_CLOEXEC));
  if (FileSystemError(object.error(), kDuring) != 0) return std::nullopt;
  return IdOf(calls, object.get());
}

TreeRoot FindTreeRoot(HostCalls& calls, const std::string& path) {
  TreeRoot root;
  const Descriptor object(calls, calls.OpenAt(AT_FDCWD, path.c_str(), O_PATH | O_CLOEXEC));
  if (FileSystemError(object.error(), kDuring) != 0) return root;
  root.id = IdOf(calls, object.get(), &root.folder);
  if (!root.id || !root.folder) return root;
  ObjectId below = *root.id;
  Descriptor folder(calls, calls.OpenAt(object.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (std::size_t step = 0; folder.ok() && step < kMostFoldersAbove; ++step) {
    const std::optional<ObjectId> id = IdOf(calls, folder.get());
    if (!id || *id == below) break;  // "/" is its own ".."
    root.above.insert(*id);
    below = *id;
    folder.Reset(calls.OpenAt(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  FileSystemError(folder.error(), kDuring);  // a shortage ends the run; any other answer ends the way up
  return root;
}

}  // namespace engine
