// Why a right was refused: a read-only file system, a file's attribute, the permissions the
// kernel checks, or a policy on the request itself.
#pragma once

#include <sys/stat.h>

#include <optional>

#include "access/host_calls.h"
#include "access/trial.h"

namespace engine {

/// The right a try asked for, as the kernel's access check asks it again.
enum class Asked {
  kRead,         ///< reading (R_OK)
  kList,         ///< listing a folder's entries (R_OK)
  kWriteFile,    ///< writing a file (W_OK)
  kWriteFolder,  ///< making a file in a folder (W_OK|X_OK)
};

/// What an answer of the access check is used for.
enum class Use {
  kVerdict,  ///< it decides a right: every refusal is confirmed (one more call)
  kCause,    ///< it only names why a try was refused: an EPERM alone is confirmed, since a wrong
             ///< cause never makes a verdict pass, and a scan asks it of every refused right
};

/// The kernel's access check of the object open at `fd` (AT_EMPTY_PATH) by the effective ids
/// (AT_EACCESS) for the right `asked`: 0 when it allows; EACCES, EPERM or EROFS when it refuses;
/// none when it cannot tell (a kernel without faccessat2, any other error, or a refusal from a
/// check that cannot even tell whether the object is there, F_OK: a seccomp filter refusing the
/// call; every refusal is so confirmed for kVerdict, EPERM alone for kCause).
/// Throws ProcessShortage for a shortage.
std::optional<int> AccessCheck(HostCalls& calls, int fd, Asked asked, Use use);

/// Whether the access check answers at all for the object open at `fd`: asking whether it is
/// there (F_OK) is allowed. A seccomp filter that refuses the call itself refuses that too.
/// Throws ProcessShortage.
bool AccessCheckAnswers(HostCalls& calls, int fd);

/// A right not tried (`untried`, kUnknown with its note) on the object open at `fd` (O_PATH) on a
/// file system of type `fs_type` (statfs's; negative when unknown), decided where the access
/// check may decide it: on a local file system (AccessCheckIsLocal) a refusal of the check
/// (AccessCheck) is the try's refusal, since every check it makes the open makes too: kDenied
/// with its errno and cause (kReadOnlyFileSystem for EROFS; kFileAttribute for EPERM on a write
/// to an object `held`, or `fd`'s statx, marks immutable or append-only; else kPermissions). An
/// allowance keeps `untried` with check_allows set; on any other file system, or when the check
/// cannot tell, `untried` comes back as it is. Throws ProcessShortage.
Trial DecideByAccessCheck(HostCalls& calls, int fd, Asked asked, Trial untried, long fs_type,
                          const struct statx* held = nullptr);

/// `trial` with its cause when it was refused (kDenied) and its cause is not known yet: any other
/// answer, and a refusal whose cause is known (DecideByAccessCheck's), comes back as it is, and
/// costs no call. The cause of a refusal of the right `asked` on the object open at `fd`
/// (O_PATH, the descriptor the try started from; negative when the object was not reached, and
/// then the cause is kUnknown unless the error says it all), decided in this order:
///  - EROFS: kReadOnlyFileSystem;
///  - EPERM on a write, and the object's statx attributes (`held`, the statx already made of
///    `fd`, else asked of `fd` now) mark it immutable or append-only: kFileAttribute (an attribute
///    refuses with EPERM only, so EACCES never comes from one);
///  - the access check (AccessCheck) for the same right refuses with EACCES or EPERM:
///    kPermissions;
///  - it allows: kSecurityPolicy (something other than the access check refused the request);
///  - anything else (a check that cannot tell, an attribute that cannot be read): kUnknown,
///    never a guess.
/// Throws ProcessShortage for a shortage met on the way.
Trial WithCause(HostCalls& calls, int fd, Asked asked, Trial trial, const struct statx* held = nullptr);

}  // namespace engine
