/*
 * Holds the single tries behind a right's answer: reopening an object, opening it for writing,
 * creating an unnamed file in a folder, and reopening a folder by name only as the same folder.
 * Where opening is not done or tells nothing, the decision passes to DecideByAccessCheck with a
 * note saying why. FailedTrial turns errno values into denied or unknown answers. Descriptor
 * wrappers close what they hold when they leave scope, unless Release hands the descriptor to the
 * caller.
 */
#include "access/object_trials.h"

#include <fcntl.h>
#include <linux/magic.h>

#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cerrno>

#include "access/descriptor.h"
#include "access/errors.h"

namespace engine {
namespace {

constexpr const char* kDuring = "cannot try access to a path";
// O_NONBLOCK keeps an open from waiting, for example on a FIFO. O_NOCTTY keeps a terminal from
// becoming the controlling terminal.
constexpr int kReopen = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}  // namespace

Trial FailedTrial(int error) {
  // Every errno except EAGAIN goes to FileSystemError first, which can throw before any trial is
  // built. A refusal errno gives kDenied, and any other gives kUnknown.
  if (error != EAGAIN) FileSystemError(error, kDuring);
  return {IsRefusal(error) ? Answer::kDenied : Answer::kUnknown, error, Note::kNone};
}

Kind KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return Kind::kDirectory;
  if (S_ISREG(mode)) return Kind::kFile;
  if (S_ISFIFO(mode)) return Kind::kFifo;
  if (S_ISSOCK(mode)) return Kind::kSocket;
  if (S_ISCHR(mode)) return Kind::kCharacterDevice;
  if (S_ISLNK(mode)) return Kind::kLink;
  // Any mode not matched above is taken as a block device.
  return Kind::kBlockDevice;
}

Note NeverOpened(Kind kind) {
  switch (kind) {
    case Kind::kFifo: return Note::kFifoNotOpened;
    case Kind::kSocket: return Note::kSocketNotOpened;
    case Kind::kCharacterDevice:
    case Kind::kBlockDevice: return Note::kDeviceNotOpened;
    case Kind::kLink: return Note::kLink;
    // Folders, regular files and kUnreached give kNone, so they are not kept from being opened
    // here.
    default: return Note::kNone;
  }
}

Trial TryOpen(HostCalls& calls, int directory, const char* path, int flags) {
  const Descriptor opened(calls, calls.OpenAt(directory, path, flags | kReopen));
  return opened.ok() ? Allowed() : FailedTrial(opened.error());
}

Trial TryWithoutOpening(HostCalls& calls, int fd, Kind kind, Asked asked, long fs_type, const struct statx* held) {
  const Trial untried = NotTried(NeverOpened(kind));
  // A link gets no access check; it stays not tried with kLink.
  if (kind == Kind::kLink) return untried;
  return DecideByAccessCheck(calls, fd, asked, untried, fs_type, held);
}

Trial TryWriteDirectory(HostCalls& calls, int fd, std::optional<long> fs_type) {
  // O_TMPFILE makes a file with no name, so a successful try leaves nothing behind in the folder.
  const Descriptor file(calls, calls.OpenAt(fd, ".", O_TMPFILE | O_WRONLY | O_EXCL | O_CLOEXEC, 0600));
  if (file.ok()) return Allowed();
  const int error = file.error();
  // EOPNOTSUPP or EISDIR mean no unnamed file could be made. The answer then falls to the access
  // check, noted kNoUnnamedFiles, instead of counting as a failure.
  if (error != EOPNOTSUPP && error != EISDIR) return FailedTrial(error);
  const Trial untried{Answer::kUnknown, error, Note::kNoUnnamedFiles};
  return DecideByAccessCheck(calls, fd, Asked::kWriteFolder, untried, fs_type ? *fs_type : FileSystemType(calls, fd));
}

int ReopenFolderByName(HostCalls& calls, int directory, const char* name, bool follow, dev_t device, ino_t inode) {
  const int flags = O_RDONLY | O_DIRECTORY | kReopen | (follow ? 0 : O_NOFOLLOW);
  Descriptor opened(calls, calls.OpenAt(directory, name, flags));
  if (!opened.ok()) return -opened.error();
  struct statx raw;
  constexpr unsigned kMask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_INO | STATX_MNT_ID;
  // Statx returns 0 on success or a negative errno, and that value is passed back as is.
  if (const int failed = calls.Statx(opened.get(), "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, kMask, &raw)) return failed;
  // A different device or inode means another object was put under the name. The try gives
  // -ESTALE, and the Descriptor closes what was opened.
  if (makedev(raw.stx_dev_major, raw.stx_dev_minor) != device || raw.stx_ino != inode) return -ESTALE;
  const int fd = opened.get();
  // Release keeps the destructor from closing the descriptor; the caller then owns fd and must
  // close it.
  opened.Release();
  return fd;
}

long FileSystemType(HostCalls& calls, int fd) {
  struct statfs fs;
  // A failure comes back negated, so callers tell it from a type by its sign, as TryWriteFile does
  // with type < 0.
  if (const int failed = calls.Fstatfs(fd, &fs)) return -FileSystemError(-failed, kDuring);
  return static_cast<long>(fs.f_type);
}

std::optional<MountFacts> MountFactsOf(HostCalls& calls, int fd) {
  struct statfs fs;
  if (const int failed = calls.Fstatfs(fd, &fs)) {
    FileSystemError(-failed, kDuring);
    return std::nullopt;
  }
  return MountFacts{static_cast<long>(fs.f_type), (fs.f_flags & ST_RDONLY) != 0};
}

Trial TryWriteFile(HostCalls& calls, int fd, int self_directory, const char* self, std::optional<long> fs_type) {
  const long type = fs_type ? *fs_type : FileSystemType(calls, fd);
  if (type < 0) return FailedTrial(static_cast<int>(-type));
  // Writing on overlayfs is not tried by opening; the access check decides, noted kOverlay. A FUSE
  // file is not tried at all.
  if (type == OVERLAYFS_SUPER_MAGIC) {
    return DecideByAccessCheck(calls, fd, Asked::kWriteFile, NotTried(Note::kOverlay), type);
  }
  if (type == FUSE_SUPER_MAGIC) return NotTried(Note::kFuse);
  int opened = -1;
  const Trial written = OpenForWriting(calls, self_directory, self, &opened);
  // Only the answer is needed, so a descriptor opened for writing is closed at once.
  if (opened >= 0) calls.Close(opened);
  return written;
}

Trial OpenForWriting(HostCalls& calls, int directory, const char* path, int* opened) {
  *opened = -1;
  Descriptor plain(calls, calls.OpenAt(directory, path, O_WRONLY | kReopen));
  // Only EPERM leads to a retry with O_APPEND, since opening an append-only file without O_APPEND
  // is refused with EPERM. Success and every other error return at once, and the caller takes
  // ownership of the opened descriptor.
  if (plain.ok() || plain.error() != EPERM) {
    const Trial written = plain.ok() ? Allowed() : FailedTrial(plain.error());
    *opened = plain.get();
    plain.Release();
    return written;
  }
  Descriptor appending(calls, calls.OpenAt(directory, path, O_WRONLY | O_APPEND | kReopen));
  // An append refused too says why itself: the first refusal only asked for appending.
  if (!appending.ok()) {
    const Trial appended = FailedTrial(appending.error());
    // A failure of the append open that is not a refusal tells nothing new, so the first EPERM
    // answers.
    return appended.answer == Answer::kDenied ? appended : FailedTrial(EPERM);
  }
  *opened = appending.get();
  appending.Release();
  // Allowed only when appending, so the note kAppendOnly marks that the write was limited to
  // appending.
  return {Answer::kAllowed, 0, Note::kAppendOnly};
}

}  // namespace engine
