#include "access/refusal_cause.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "access/errors.h"
#include "access/local_file_systems.h"

namespace engine {
namespace {

constexpr const char* kDuring = "cannot tell why access was refused";

// The access check's mode for `asked`: making a file in a folder takes writing and searching it.
int CheckedMode(Asked asked) {
  switch (asked) {
    case Asked::kRead:
    case Asked::kList: return R_OK;
    case Asked::kWriteFile: return W_OK;
    case Asked::kWriteFolder: return W_OK | X_OK;
  }
  return R_OK;
}

bool IsWrite(Asked asked) { return asked == Asked::kWriteFile || asked == Asked::kWriteFolder; }

// Whether the statx of the object open at `fd` (`held`, else asked now) marks it immutable or
// append-only; false when its attributes cannot be read.
bool MarkedUnwritable(HostCalls& calls, int fd, const struct statx* held) {
  struct statx asked_now;
  if (!held) {
    if (FileSystemError(-calls.Statx(fd, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_TYPE, &asked_now), kDuring) != 0) {
      return false;
    }
    held = &asked_now;
  }
  constexpr std::uint64_t kUnwritable = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  return (held->stx_attributes & held->stx_attributes_mask & kUnwritable) != 0;
}

}  // namespace

std::optional<int> AccessCheck(HostCalls& calls, int fd, Asked asked, Use use) {
  const int checked =
      FileSystemError(-calls.FaccessAt2(fd, "", CheckedMode(asked), AT_EMPTY_PATH | AT_EACCESS), kDuring);
  if (checked == 0) return checked;
  if (checked != EACCES && checked != EROFS && checked != EPERM) return std::nullopt;
  // A refusal is the check's own answer only when the check works at all: a seccomp filter that
  // refuses the call (with EPERM, EACCES, or any errno it is given) refuses asking whether the
  // object is there too, which on a descriptor held asks no permission of anything.
  if (use == Use::kCause && checked != EPERM) return checked;
  if (AccessCheckAnswers(calls, fd)) return checked;
  return std::nullopt;
}

bool AccessCheckAnswers(HostCalls& calls, int fd) {
  return FileSystemError(-calls.FaccessAt2(fd, "", F_OK, AT_EMPTY_PATH | AT_EACCESS), kDuring) == 0;
}

Trial DecideByAccessCheck(HostCalls& calls, int fd, Asked asked, Trial untried, long fs_type,
                          const struct statx* held) {
  if (fd < 0 || !AccessCheckIsLocal(fs_type)) return untried;
  const std::optional<int> checked = AccessCheck(calls, fd, asked, Use::kVerdict);
  if (!checked) return untried;
  if (*checked == 0) {
    untried.check_allows = true;
    return untried;
  }
  Trial refused{Answer::kDenied, *checked, Note::kNone, Cause::kPermissions};
  if (*checked == EROFS) {
    refused.cause = Cause::kReadOnlyFileSystem;
  } else if (*checked == EPERM && IsWrite(asked) && MarkedUnwritable(calls, fd, held)) {
    refused.cause = Cause::kFileAttribute;
  }
  return refused;
}

Trial WithCause(HostCalls& calls, int fd, Asked asked, Trial trial, const struct statx* held) {
  if (trial.answer != Answer::kDenied || trial.cause != Cause::kUnknown) return trial;
  if (trial.error == EROFS) {
    trial.cause = Cause::kReadOnlyFileSystem;
    return trial;
  }
  if (fd < 0) return trial;
  if (trial.error == EPERM && IsWrite(asked) && MarkedUnwritable(calls, fd, held)) {
    trial.cause = Cause::kFileAttribute;
    return trial;
  }
  const std::optional<int> checked = AccessCheck(calls, fd, asked, Use::kCause);
  if (checked == 0) {
    trial.cause = Cause::kSecurityPolicy;
  } else if (checked == EACCES || checked == EPERM) {
    trial.cause = Cause::kPermissions;
  }
  return trial;
}

}  // namespace engine
