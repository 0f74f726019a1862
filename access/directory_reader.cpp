#include "access/directory_reader.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "access/descriptor.h"
#include "access/proc_self.h"

namespace engine {
namespace {

// The kernel's record of one entry, as getdents64(2) fills it: an 8-byte inode, an 8-byte
// offset, the record's 2-byte length, its 1-byte type, then the name and its zero byte.
constexpr std::size_t kLengthAt = 16;
constexpr std::size_t kTypeAt = 18;
constexpr std::size_t kNameAt = 19;

// The type values of a record (those of <dirent.h>).
constexpr unsigned char kTypeUnknown = 0;
constexpr unsigned char kTypeDirectory = 4;
constexpr unsigned char kTypeLink = 10;

// As large as the C library's own directory stream reads: fewer calls gain nothing measurable, and
// the buffer is part of every listing's peak memory.
constexpr std::size_t kBufferBytes = std::size_t{1} << 15;

// Whether an entry is a directory after following links. The record's own type answers where the
// file system gives it; a link or an unknown type is asked of the file system without opening
// the entry. A broken link is not a directory.
bool IsDirectory(HostCalls& calls, int folder, unsigned char type, const char* name) {
  switch (type) {
    case kTypeDirectory: return true;
    case kTypeLink:
    case kTypeUnknown: {
      struct stat status;
      return calls.FstatAt(folder, name, &status, 0) == 0 && S_ISDIR(status.st_mode);
    }
    default: return false;
  }
}

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

int OpenFolderToList(HostCalls& calls, int directory, const char* path) {
  return calls.OpenAt(directory, path, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

int ReadEntries(HostCalls& calls, int folder, const std::function<void(const char* name, unsigned char type)>& add,
                bool one_batch) {
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kBufferBytes);
  for (;;) {
    const long filled = calls.GetDents64(folder, buffer.get(), kBufferBytes);
    if (filled < 0) return static_cast<int>(-filled);
    if (filled == 0) return 0;
    for (long at = 0; at < filled;) {
      const char* record = buffer.get() + at;
      unsigned short length;
      std::memcpy(&length, record + kLengthAt, sizeof length);
      at += length;
      const char* name = record + kNameAt;
      if (!IsDotOrDotDot(name)) add(name, static_cast<unsigned char>(record[kTypeAt]));
    }
    if (one_batch) return 0;
  }
}

int ReadDirectoryAt(HostCalls& calls, int directory, const char* path, DirectoryEntries* entries) {
  const Descriptor folder(calls, OpenFolderToList(calls, directory, path));
  if (!folder.ok()) return folder.error();
  // A directory removed since it was opened has no links left and reads as empty: it can no
  // longer be read, which is what the caller is told.
  struct stat self;
  if (calls.Fstat(folder.get(), &self) == 0 && self.st_nlink == 0) return ENOENT;
  const int failed = ReadEntries(calls, folder.get(), [&](const char* name, unsigned char type) {
    EntryNames& kind = IsDirectory(calls, folder.get(), type, name) ? entries->subfolders : entries->files;
    kind.Add(name, std::strlen(name));
  });
  if (failed != 0) return failed;
  entries->subfolders.Sort();
  entries->files.Sort();
  return 0;
}

int ReadHeldDirectory(HostCalls& calls, int directory, DirectoryEntries* entries) {
  if (ProcIsTheKernels(calls)) return ReadDirectoryAt(calls, AT_FDCWD, SelfPath(directory).c_str(), entries);
  return ReadDirectoryAt(calls, directory, ".", entries);
}

}  // namespace engine
