// Refusals foreseen from the permission bits, and confirmed by the kernel's access check before
// any open is tried: a refusal then costs one call, not an open and a check of its cause.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <vector>

#include "access/host_calls.h"
#include "access/refusal_cause.h"
#include "access/trial.h"

namespace engine {

/// The effective ids of this process and its groups, as the kernel checks permission bits.
struct ProcessIds {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

/// Whether the permission bits of `status` refuse the right `asked` (reading, or writing a file)
/// to `ids` (the owner's bits, else a group's, else the others'); never for uid 0, which may
/// override them. A forecast only, to choose which call comes first: ACLs, capabilities and
/// security modules may answer otherwise.
bool BitsRefuse(const struct statx& status, const ProcessIds& ids, Asked asked);

/// The refusal of the right `asked` (kRead or kWriteFile) of the regular file open at `fd`,
/// whose statx is `status`, on a file system of type `fs_type`, when the permission bits refuse
/// it to `ids` (BitsRefuse) and the kernel's access check refuses it with EACCES on a local file
/// system (AccessCheckIsLocal): an open would be refused the same way, since it makes every check
/// the access check makes before any of its own. Only for a caller that saw the check answer in
/// this process (AccessCheckAnswers), or a seccomp filter's refusal of the call would be taken
/// for the file's. None otherwise, and then the right is to be tried. Throws ProcessShortage.
std::optional<Trial> RefusedAsForeseen(HostCalls& calls, int fd, const struct statx& status, const ProcessIds& ids,
                                       Asked asked, long fs_type);

}  // namespace engine
