#include "access/listed_file_trial.h"

#include <fcntl.h>

#include <cstdio>

#include "access/descriptor.h"
#include "access/errors.h"
#include "access/object_trials.h"

namespace engine {
namespace {

constexpr const char* kDuring = "cannot try access to a path";

// How a listed name is opened: a link put in its place is not followed, and a FIFO put there
// neither blocks the open nor waits for a writer.
constexpr int kByName = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_INO | STATX_MNT_ID;

// The trial of one listed file, step by step, on the one descriptor its name was opened as.
class ListedFile {
 public:
  ListedFile(HostCalls& calls, const ListingFolder& folder, const char* name, MountTypes& mounts)
      : calls_(calls), folder_(folder), name_(name), mounts_(mounts), file_(calls, -EBADF) {}

  // Both rights by one open for reading and writing; none when that open is refused or fails,
  // and then each right is tried alone.
  std::optional<ListedFileTried> TryAtOnce(const WhyNotTried& why_not) {
    file_.Reset(calls_.OpenAt(folder_.fd, name_, O_RDWR | kByName));
    if (!file_.ok()) return std::nullopt;
    ListedFileTried tried;
    if (!Opened(tried) || tried.status.stx_mnt_id != folder_.mount) return tried;
    tried.rights = {Allowed(), IfAsked(why_not.list, NotTried(Note::kNotAFolder)), Allowed()};
    tried.outcome = ListedFileTried::Outcome::kTried;
    return tried;
  }

  ListedFileTried Try(const WhyNotTried& why_not) {
    ListedFileTried tried;
    if (why_not.read != Note::kNone || folder_.self_fds < 0) return tried;
    file_.Reset(calls_.OpenAt(folder_.fd, name_, O_RDONLY | kByName));
    if (!file_.ok()) {
      FailedTrial(file_.error());  // a shortage ends the scan here, as it would anywhere
      return tried;
    }
    if (!Opened(tried)) return tried;
    tried.rights.read = Allowed();
    tried.rights.list = IfAsked(why_not.list, NotTried(Note::kNotAFolder));
    tried.rights.write = why_not.write == Note::kNone ? Written(tried.status) : NotTried(why_not.write);
    tried.outcome = ListedFileTried::Outcome::kTried;
    return tried;
  }

 private:
  // Whether the file just opened is a regular file, its status read into `tried` (an error
  // making it kUnreached); false for anything else, left kByPath.
  bool Opened(ListedFileTried& tried) {
    const int failed = calls_.Statx(file_.get(), "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, kStatxMask, &tried.status);
    if (const int error = FileSystemError(-failed, kDuring)) {
      tried.outcome = ListedFileTried::Outcome::kUnreached;
      tried.error = error;
      return false;
    }
    return S_ISREG(tried.status.stx_mode);
  }

  // The write of the file held, which `status` describes, as one reached through a descriptor is
  // tried (TryFileWrite), the file reopened through /proc.
  Trial Written(const struct statx& status) {
    char self[24];
    std::snprintf(self, sizeof self, "%d", file_.get());
    const OpenedObject opened{file_.get(), Kind::kFile,      &status,    folder_.self_fds,
                              self,        &mounts_,         status.stx_mnt_id, folder_.ids};
    return TryFileWrite(calls_, opened);
  }

  HostCalls& calls_;
  const ListingFolder& folder_;
  const char* const name_;
  MountTypes& mounts_;
  Descriptor file_;  // the file its name was opened as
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
