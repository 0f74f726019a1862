// Why a right was refused: a read-only file system, a file's attribute, the permissions the
// kernel checks, or a policy on the request itself.
#pragma once

#include <sys/stat.h>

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

/// `trial` with its cause when it was refused (kDenied): any other answer comes back as it is,
/// and costs no call. The cause of a refusal of the right `asked` on the object open at `fd`
/// (O_PATH, the descriptor the try started from; negative when the object was not reached, and
/// then the cause is kUnknown unless the error says it all), decided in this order:
///  - EROFS: kReadOnlyFileSystem;
///  - EPERM on a write, and the object's statx attributes (`held`, the statx already made of
///    `fd`, else asked of `fd` now) mark it immutable or append-only: kFileAttribute (an attribute
///    refuses with EPERM only, so EACCES never comes from one);
///  - faccessat2 of `fd` itself by the effective ids (AT_EMPTY_PATH|AT_EACCESS) for the same
///    right refuses with EACCES or EPERM: kPermissions;
///  - it allows: kSecurityPolicy (something other than the access check refused the request);
///  - anything else (a kernel without faccessat2, an attribute or a check that cannot be read):
///    kUnknown, never a guess.
/// Throws ProcessShortage for a shortage met on the way.
Trial WithCause(HostCalls& calls, int fd, Asked asked, Trial trial, const struct statx* held = nullptr);

}  // namespace engine
