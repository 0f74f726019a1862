#include "access/listed_file_trial.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/sysmacros.h>

#include <cstdio>

#include "access/descriptor.h"
#include "access/errors.h"
#include "access/object_trials.h"
#include "access/refusal_cause.h"

namespace engine {
namespace {

constexpr const char* kDuring = "cannot try access to a path";

// How a listed name is opened: a link put in its place is not followed, and a FIFO put there
// neither blocks the open nor waits for a writer.
constexpr int kByName = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

constexpr int kStatxFlags = AT_NO_AUTOMOUNT;
constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_INO | STATX_MNT_ID;

// Whether `a` and `b` describe one object.
bool SameObject(const struct statx& a, const struct statx& b) {
  return a.stx_dev_major == b.stx_dev_major && a.stx_dev_minor == b.stx_dev_minor && a.stx_ino == b.stx_ino;
}

// The trial of one listed file, step by step.
class ListedFile {
 public:
  ListedFile(HostCalls& calls, const ListingFolder& folder, const char* name, MountTypes& mounts)
      : calls_(calls),
        folder_(folder.fd),
        name_(name),
        folder_mount_(folder.mount),
        self_fds_(folder.self_fds),
        mounts_(mounts),
        reader_(calls, -EBADF) {}

  // Both rights by one open for reading and writing, on the folder's mount `mount`; none when
  // that open is refused or fails, and then each right is tried alone.
  std::optional<ListedFileTried> TryAtOnce(const WhyNotTried& why_not) {
    ListedFileTried tried;
    reader_.Reset(calls_.OpenAt(folder_, name_, O_RDWR | kByName));
    if (!reader_.ok()) return std::nullopt;
    if (const int error = LookedUp(tried.status)) {
      tried.outcome = ListedFileTried::Outcome::kUnreached;
      tried.error = error;
      return tried;
    }
    if (!S_ISREG(tried.status.stx_mode) || tried.status.stx_mnt_id != folder_mount_) return tried;  // kByPath
    tried.rights = {Allowed(), IfAsked(why_not.list, NotTried(Note::kNotAFolder)), Allowed()};
    tried.outcome = ListedFileTried::Outcome::kTried;
    return tried;
  }

  ListedFileTried Try(const WhyNotTried& why_not) {
    ListedFileTried tried;
    Trial read = NotTried(why_not.read);
    if (why_not.read == Note::kNone) {
      reader_.Reset(calls_.OpenAt(folder_, name_, O_RDONLY | kByName));
      read = reader_.ok() ? Allowed() : FailedTrial(reader_.error());
    }
    if (const int error = LookedUp(tried.status)) {
      tried.outcome = ListedFileTried::Outcome::kUnreached;
      tried.error = error;
      return tried;
    }
    if (!S_ISREG(tried.status.stx_mode)) return tried;  // kByPath
    tried.rights.read = Caused(Asked::kRead, read, tried.status);
    tried.rights.list = IfAsked(why_not.list, NotTried(Note::kNotAFolder));
    tried.rights.write = NotTried(why_not.write);
    if (why_not.write == Note::kNone) {
      const std::optional<Trial> write = Written(tried.status);
      if (!write) return tried;  // kByPath
      tried.rights.write = *write;
    }
    tried.outcome = ListedFileTried::Outcome::kTried;
    return tried;
  }

 private:
  // The status of the file read (of the descriptor), or of whatever the name holds now when
  // none was: 0, or the errno of the look-up.
  int LookedUp(struct statx& status) {
    const int failed = reader_.ok() ? calls_.Statx(reader_.get(), "", AT_EMPTY_PATH | kStatxFlags, kStatxMask, &status)
                                    : calls_.Statx(folder_, name_, AT_SYMLINK_NOFOLLOW | kStatxFlags, kStatxMask, &status);
    return FileSystemError(-failed, kDuring);
  }

  // The write of the file `status` describes, on what its mount allows; none when it takes an
  // O_PATH descriptor (a mount of its own, met first here and not read) or the name opened
  // another object.
  std::optional<Trial> Written(const struct statx& status) {
    const std::uint64_t mount = status.stx_mnt_id;
    std::optional<MountFacts> facts = mounts_.Known(mount);
    if (!facts && reader_.ok()) facts = mounts_.Of(calls_, reader_.get(), mount);
    if (!facts && mount == folder_mount_) facts = mounts_.Of(calls_, folder_, mount);
    if (!facts) return std::nullopt;
    if (facts->read_only) return RefusedByReadOnlyMount();
    if (facts->type == OVERLAYFS_SUPER_MAGIC) {
      return DecideByAccessCheck(calls_, Held(), Asked::kWriteFile, NotTried(Note::kOverlay), facts->type, &status);
    }
    if (facts->type == FUSE_SUPER_MAGIC) return NotTried(Note::kFuse);
    int opened = -1;
    if (reader_.ok() && self_fds_ >= 0) {
      // Reopened through /proc, the file is the one read: no check of what was opened, which
      // costs more than the reopen saves (7 % of a scan's CPU time on files of mixed modes).
      char self[24];
      std::snprintf(self, sizeof self, "%d", reader_.get());
      const Trial written = OpenForWriting(calls_, self_fds_, self, 0, &opened);
      const Descriptor writer(calls_, opened);
      return Caused(Asked::kWriteFile, written, status);
    }
    const Trial written = OpenForWriting(calls_, folder_, name_, O_NOFOLLOW, &opened);
    const Descriptor writer(calls_, opened);
    if (writer.ok() && !OpenedIs(writer.get(), status)) return std::nullopt;
    return Caused(Asked::kWriteFile, written, status);
  }

  // Whether the object open at `fd` is the one `status` describes.
  bool OpenedIs(int fd, const struct statx& status) {
    struct statx opened;
    const int failed = calls_.Statx(fd, "", AT_EMPTY_PATH | kStatxFlags, STATX_TYPE | STATX_INO, &opened);
    return FileSystemError(-failed, kDuring) == 0 && S_ISREG(opened.stx_mode) && SameObject(opened, status);
  }

  // Where a refusal's cause is asked: the file held open for reading, else its name.
  Reached Held() const { return reader_.ok() ? Reached(reader_.get()) : Reached(folder_, name_); }

  Trial Caused(Asked asked, const Trial& trial, const struct statx& status) {
    return WithCause(calls_, Held(), asked, trial, &status);
  }

  HostCalls& calls_;
  const int folder_;
  const char* const name_;
  const std::uint64_t folder_mount_;
  const int self_fds_;
  MountTypes& mounts_;
  Descriptor reader_;  // the file open for reading, when its read was tried and allowed
};

}  // namespace

ListedFileTried TryListedFile(HostCalls& calls, const ListingFolder& folder, const char* name,
                              const WhyNotTried& why_not, MountTypes& mounts, bool at_once) {
  ListedFile file(calls, folder, name, mounts);
  if (at_once) {
    if (std::optional<ListedFileTried> tried = file.TryAtOnce(why_not)) return *tried;
  }
  return file.Try(why_not);
}

}  // namespace engine
