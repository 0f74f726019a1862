#include "access/tree_root.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "access/descriptor.h"
#include "access/errors.h"

namespace engine {
namespace {

constexpr const char* kDuring = "cannot find a tree's root";

// ".." steps taken at most: the kernel's paths are far shallower.
constexpr std::size_t kMostFoldersAbove = 4096;

// The object open at `fd`, or none when it cannot be told.
std::optional<ObjectId> IdOf(HostCalls& calls, int fd, bool* folder = nullptr) {
  struct stat status;
  if (FileSystemError(-calls.Fstat(fd, &status), kDuring) != 0) return std::nullopt;
  if (folder) *folder = S_ISDIR(status.st_mode);
  return ObjectId{status.st_dev, status.st_ino};
}

}  // namespace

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
