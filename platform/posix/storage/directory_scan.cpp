#include "platform/posix/storage/directory_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/posix/common/errno_table.h"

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

// The first 8 bytes of a name as a number that orders as the bytes do, zero-padded.
std::uint64_t PrefixOf(const char* name, std::size_t length) {
  unsigned char bytes[8] = {};
  std::memcpy(bytes, name, length < 8 ? length : 8);
  std::uint64_t prefix = 0;
  for (unsigned char byte : bytes) prefix = prefix << 8 | byte;
  return prefix;
}

constexpr const char* kDuring = "cannot read a folder";

}  // namespace

void EntryNames::Add(const char* name, std::size_t length) {
  if (used_in_last_ + length + 1 > kChunkBytes) {
    if (chunks_.size() >= (std::size_t{1} << 16)) throw std::bad_alloc();  // past what 32 bits index
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunkBytes));
    used_in_last_ = 0;
  }
  char* at = chunks_.back().get() + used_in_last_;
  std::memcpy(at, name, length);
  at[length] = '\0';
  keys_.push_back(Key(static_cast<std::uint32_t>((chunks_.size() - 1) << 16 | used_in_last_)));
  used_in_last_ += length + 1;
}

// Sorts by the bytes of the names. The bytes every name shares are skipped: each key takes the
// next 8 bytes after them, so names with a long common prefix (long names, the three-byte letters
// of most scripts, numbered names) are mostly ordered by their keys alone, and a name is read
// again only where two keys tie.
void EntryNames::Sort() {
  if (keys_.size() < 2) return;
  const char* first = Pointer(keys_.front().location);
  std::size_t shared = std::strlen(first);
  for (const Key& key : keys_) {
    const char* name = Pointer(key.location);
    // It stops at the name's zero byte: a name may be shorter than `shared`, and the bytes past
    // its end may lie past the end of its chunk.
    if (std::strncmp(name, first, shared) == 0) continue;
    std::size_t same = 0;
    while (name[same] == first[same]) ++same;  // stops before `shared`, where they differ
    shared = same;
    if (shared == 0) break;
  }
  for (Key& key : keys_) {
    const char* rest = Pointer(key.location) + shared;
    key.prefix = PrefixOf(rest, strnlen(rest, 8));
  }
  const std::size_t tail = shared + 8;
  std::sort(keys_.begin(), keys_.end(), [this, tail](const Key& a, const Key& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if ((a.prefix & 0xFF) == 0) return false;  // both end within the key: the same name
    return std::strcmp(Pointer(a.location) + tail, Pointer(b.location) + tail) < 0;
  });
}

namespace {

// Reads the directory open at `fd`, which the scan owns and closes, from its start.
HRESULT ScanOwnDescriptor(int fd, DirectoryEntries* entries) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(fd), closedir);
  if (!dir) {
    const int error = errno;
    close(fd);
    return FileSystemAnswer(error, kDuring);
  }
  // A directory removed since it was opened has no links left and reads as empty: it can no
  // longer be read, which is what the listing says.
  struct stat self;
  if (fstat(fd, &self) == 0 && self.st_nlink == 0) return FileSystemAnswer(ENOENT, kDuring);
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (!entry) {
      if (errno != 0) return FileSystemAnswer(errno, kDuring);
      break;
    }
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    (IsDirectory(fd, *entry) ? entries->subfolders : entries->files).Add(name, std::strlen(name));
  }
  entries->subfolders.Sort();
  entries->files.Sort();
  return S_OK;
}

}  // namespace

HRESULT ScanDirectory(int directory, DirectoryEntries* entries) {
  // The directory opened anew through the held descriptor: the same directory, with a read
  // position of its own, so scans never move each other's (or the holder's) position. Opening
  // it asks for read (and search) permission again, so a folder made unreadable since it was
  // opened fails its listing with the file system's answer.
  const int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return FileSystemAnswer(errno, kDuring);
  return ScanOwnDescriptor(fd, entries);
}

HRESULT ScanDirectory(const std::string& folder, DirectoryEntries* entries) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return FileSystemAnswer(errno, kDuring);
  return ScanOwnDescriptor(fd, entries);
}

}  // namespace platform_posix
