#include "platform/storage_access.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/kernel.h"
#include "platform/posix/common/errno_table.h"
#include "platform/posix/common/host_path.h"
#include "platform/posix/common/host_text.h"
#include "platform/posix/common/platform_allocations.h"
#include "platform/posix/common/unique_descriptor.h"
#include "platform/posix/storage/lookup_path.h"

namespace platform_posix {
namespace {

constexpr const char* kDuring = "cannot try access to a path";

// Notes for the answers no host error explains. Each says what was not done and why.
constexpr wchar_t kFifoNotOpened[] = L"not tried: opening a FIFO would wake a process waiting on its other end";
constexpr wchar_t kSocketNotOpened[] = L"not tried: a socket is connected to, not opened";
constexpr wchar_t kDeviceNotOpened[] = L"not tried: opening a device can act on the device";
constexpr wchar_t kNoProc[] =
    L"not tried: /proc is not usable here, and the object is only reopened through /proc/self/fd";
constexpr wchar_t kReplaced[] = L"cannot be told: the path named another folder when it was opened again";
constexpr wchar_t kOverlay[] =
    L"not tried: on overlayfs, opening a file for writing copies the whole file up";
constexpr wchar_t kFuse[] =
    L"not tried: on a FUSE file system, opening a file for writing is handed to the file system's server";
constexpr wchar_t kNoUnnamedFiles[] =
    L"cannot be told: this file system makes no unnamed files (O_TMPFILE), and a named one would be seen";

STORAGE_ACCESS_TRIAL Allowed() { return {AccessAnswer::kAllowed, S_OK, nullptr}; }
STORAGE_ACCESS_TRIAL NotTried(PCWSTR note) { return {AccessAnswer::kUnknown, S_OK, note}; }

// The answer of a try that failed with `error`: a refusal is kDenied; anything else says nothing
// about the right. A shortage of the process ends it; EAGAIN from an open is none (it is a lease
// another process holds on the file).
STORAGE_ACCESS_TRIAL Failed(int error) {
  const HRESULT result = error == EAGAIN ? HresultFromErrno(error) : FileSystemAnswer(error, kDuring);
  const bool refused = error == EACCES || error == EPERM || error == EROFS;
  return {refused ? AccessAnswer::kDenied : AccessAnswer::kUnknown, result, nullptr};
}

// The answer of opening `path` with `flags` and closing it at once.
STORAGE_ACCESS_TRIAL TryOpen(const char* path, int flags) {
  const int fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Failed(errno);
  close(fd);
  return Allowed();
}

StorageItemKind KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return StorageItemKind::kDirectory;
  if (S_ISREG(mode)) return StorageItemKind::kFile;
  if (S_ISFIFO(mode)) return StorageItemKind::kFifo;
  if (S_ISSOCK(mode)) return StorageItemKind::kSocket;
  if (S_ISCHR(mode)) return StorageItemKind::kCharacterDevice;
  return StorageItemKind::kBlockDevice;
}

// Why an object of `kind` is never opened; null for a directory or a regular file.
PCWSTR NeverOpened(StorageItemKind kind) {
  switch (kind) {
    case StorageItemKind::kFifo: return kFifoNotOpened;
    case StorageItemKind::kSocket: return kSocketNotOpened;
    case StorageItemKind::kCharacterDevice:
    case StorageItemKind::kBlockDevice: return kDeviceNotOpened;
    default: return nullptr;
  }
}

// True when /proc/self/fd is the kernel's own: only then does /proc/self/fd/N reopen the very
// object open at N. A folder mounted or bound over /proc (a sandbox can put anything there) could
// lead the reopen to a FIFO or a device instead.
bool ProcIsTheKernels() {
  struct statfs fs;
  return statfs("/proc/self/fd", &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The link /proc/self/fd/N of a descriptor (`self`): the host's name of the open object. None
// when /proc cannot be used (not mounted, not the kernel's, or not this process's).
std::optional<std::string> ReadLink(const std::string& self) {
  if (!ProcIsTheKernels()) return std::nullopt;
  char buffer[PATH_MAX + 1];
  const ssize_t length = readlink(self.c_str(), buffer, sizeof buffer);
  if (length <= 0 || length > PATH_MAX) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(length));
}

// Reading the directory at `host` (which `held` describes), opened by its path where /proc
// cannot reopen it: only a directory can open (a FIFO put in its place is never opened), and one
// that is not the object tried gives no answer.
STORAGE_ACCESS_TRIAL TryReadDirectoryByPath(const std::string& host, const struct stat& held) {
  const UniqueDescriptor fd(open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return Failed(errno);
  struct stat opened;
  if (fstat(fd.get(), &opened) != 0) return Failed(errno);
  if (opened.st_dev != held.st_dev || opened.st_ino != held.st_ino) return NotTried(kReplaced);
  return Allowed();
}

// Writing to the directory open at `fd`: an unnamed file made and dropped at once.
STORAGE_ACCESS_TRIAL TryWriteDirectory(int fd) {
  const int file = openat(fd, ".", O_TMPFILE | O_WRONLY | O_EXCL | O_CLOEXEC, 0600);
  if (file >= 0) {
    close(file);
    return Allowed();
  }
  const int error = errno;
  if (error == EOPNOTSUPP || error == EISDIR) return {AccessAnswer::kUnknown, HresultFromErrno(error), kNoUnnamedFiles};
  return Failed(error);
}

// Writing to the regular file open at `fd`, reopened through `self`.
STORAGE_ACCESS_TRIAL TryWriteFile(int fd, const std::string& self) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return Failed(errno);
  if (fs.f_type == OVERLAYFS_SUPER_MAGIC) return NotTried(kOverlay);
  if (fs.f_type == FUSE_SUPER_MAGIC) return NotTried(kFuse);
  return TryOpen(self.c_str(), O_WRONLY);
}

// Walks `host` (absolute, normalised) from "/" one segment at a time, links followed, to the
// first segment that does not open; fills `stopsAt` and `stopError` there.
void FindWhereAccessStops(const std::string& host, STORAGE_ITEM_ACCESS* access) {
  std::string reached = "/";
  UniqueDescriptor folder(open("/", O_PATH | O_CLOEXEC));
  int error = folder.get() < 0 ? errno : 0;
  for (std::size_t at = 1; error == 0 && at < host.size();) {
    const std::size_t end = std::min(host.find('/', at), host.size());
    const std::string name = host.substr(at, end - at);
    const int next = openat(folder.get(), name.c_str(), O_PATH | O_CLOEXEC);
    if (next < 0) {
      error = errno;
      // A folder that cannot be searched, or that is no folder, stops access itself; anything
      // else is the segment's own fault. A link is named itself whatever stopped the walk behind
      // it: the folder holding it was searched, and the link is where the path went astray.
      struct stat entry;
      const bool link = fstatat(folder.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode);
      if (link || (error != EACCES && error != EPERM && error != ENOTDIR)) reached = JoinHostPath(reached, name);
      break;
    }
    folder.Reset(next);
    reached = JoinHostPath(reached, name);
    at = end + 1;
  }
  if (error == 0) return;
  access->stopError = FileSystemAnswer(error, kDuring);
  access->stopsAt = CopyTextFor(Deallocator::LocalFree, WideFromHostBytes(reached));
}

}  // namespace
}  // namespace platform_posix

HRESULT TryStorageItemAccess(PCWSTR path, STORAGE_ITEM_ACCESS* access) {
  using namespace platform_posix;
  if (!access) return E_POINTER;
  *access = {StorageItemKind::kUnreached, nullptr, nullptr, S_OK, {}, {}};
  std::string host;
  const HRESULT readable = path ? HostPathForLookup(path, &host) : E_INVALIDARG;
  if (FAILED(readable)) {
    access->read = access->write = {AccessAnswer::kUnknown, readable, nullptr};
    return S_OK;
  }
  const UniqueDescriptor object(open(host.c_str(), O_PATH | O_CLOEXEC));
  if (object.get() < 0) {
    access->read = access->write = Failed(errno);
    FindWhereAccessStops(host, access);
    return S_OK;
  }
  struct stat st;
  if (fstat(object.get(), &st) != 0) {
    access->read = access->write = Failed(errno);
    return S_OK;
  }
  access->kind = KindOf(st.st_mode);
  const std::string self = "/proc/self/fd/" + std::to_string(object.get());
  const std::optional<std::string> link = ReadLink(self);
  const bool proc_usable = link.has_value();
  // An object removed while open has no name left: the link then only tells where it was.
  if (link && link->front() == '/' && st.st_nlink > 0) {
    access->resolved = CopyTextFor(Deallocator::LocalFree, WideFromHostBytes(*link));
  }
  if (const PCWSTR note = NeverOpened(access->kind)) {
    access->read = access->write = NotTried(note);
    return S_OK;
  }
  if (access->kind == StorageItemKind::kDirectory) {
    access->read = proc_usable ? TryOpen(self.c_str(), O_RDONLY) : TryReadDirectoryByPath(host, st);
    access->write = TryWriteDirectory(object.get());
  } else {
    access->read = proc_usable ? TryOpen(self.c_str(), O_RDONLY) : NotTried(kNoProc);
    access->write = proc_usable ? TryWriteFile(object.get(), self) : NotTried(kNoProc);
  }
  return S_OK;
}

void FreeStorageItemAccess(STORAGE_ITEM_ACCESS* access) {
  if (!access) return;
  LocalFree(access->resolved);
  LocalFree(access->stopsAt);
  access->resolved = access->stopsAt = nullptr;
}

STORAGE_ACCESS_TRIAL AccessTrialFromResult(HRESULT result) {
  if (SUCCEEDED(result)) return {AccessAnswer::kAllowed, S_OK, nullptr};
  const int error = platform_posix::ErrnoFromHresult(result);
  const bool refused = error == EACCES || error == EPERM || error == EROFS;
  return {refused ? AccessAnswer::kDenied : AccessAnswer::kUnknown, result, nullptr};
}
