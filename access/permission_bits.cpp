#include "access/permission_bits.h"

#include <algorithm>
#include <cerrno>

#include "access/local_file_systems.h"

namespace engine {

bool BitsRefuse(const struct statx& status, const ProcessIds& ids, Asked asked) {
  if (ids.uid == 0) return false;
  const bool write = asked == Asked::kWriteFile || asked == Asked::kWriteFolder;
  const mode_t mode = status.stx_mode;
  if (status.stx_uid == ids.uid) return (mode & (write ? S_IWUSR : S_IRUSR)) == 0;
  const bool member = status.stx_gid == ids.gid ||
                      std::find(ids.groups.begin(), ids.groups.end(), status.stx_gid) != ids.groups.end();
  if (member) return (mode & (write ? S_IWGRP : S_IRGRP)) == 0;
  return (mode & (write ? S_IWOTH : S_IROTH)) == 0;
}

std::optional<Trial> RefusedAsForeseen(HostCalls& calls, int fd, const struct statx& status, const ProcessIds& ids,
                                       Asked asked, long fs_type) {
  if (!AccessCheckIsLocal(fs_type) || !BitsRefuse(status, ids, asked)) return std::nullopt;
  if (AccessCheck(calls, fd, asked, Use::kCause) != EACCES) return std::nullopt;
  return Trial{Answer::kDenied, EACCES, Note::kNone, Cause::kPermissions};
}

}  // namespace engine
