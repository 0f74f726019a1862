#include "platform/posix/directory_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/posix/errno_table.h"

namespace platform_posix {
namespace {

// Whether an entry is a directory after following links. The entry's own type answers where the
// file system gives it; links and unknown types are asked of the file system without opening
// the entry, so a FIFO or a device never blocks the scan. A broken link is not a directory.
bool IsDirectory(int folder_fd, const dirent& entry) {
  switch (entry.d_type) {
    case DT_DIR: return true;
    case DT_LNK:
    case DT_UNKNOWN: {
      struct stat st;
      return fstatat(folder_fd, entry.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    default: return false;
  }
}

constexpr const char* kDuring = "cannot read a folder";

}  // namespace

HRESULT ScanDirectory(int directory, EntryKind kind, EntryNames* names) {
  // A descriptor of the scan's own, so that closing the stream leaves the caller's open.
  const int fd = fcntl(directory, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return FileSystemAnswer(errno, kDuring);
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(fd), closedir);
  if (!dir) {
    const int error = errno;
    close(fd);
    return FileSystemAnswer(error, kDuring);
  }
  rewinddir(dir.get());  // the duplicate shares the read position of earlier scans
  const bool want_folders = kind == EntryKind::kSubfolders;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (!entry) {
      if (errno != 0) return FileSystemAnswer(errno, kDuring);
      break;
    }
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    if (IsDirectory(fd, *entry) != want_folders) continue;
    names->starts_.push_back(names->bytes_.size());
    names->bytes_.append(name, std::strlen(name) + 1);
  }
  const char* base = names->bytes_.data();
  std::sort(names->starts_.begin(), names->starts_.end(),
            [base](std::size_t a, std::size_t b) { return std::strcmp(base + a, base + b) < 0; });
  return S_OK;
}

HRESULT ScanDirectory(const std::string& folder, EntryKind kind, EntryNames* names) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return FileSystemAnswer(errno, kDuring);
  const HRESULT hr = ScanDirectory(fd, kind, names);
  close(fd);
  return hr;
}

}  // namespace platform_posix
