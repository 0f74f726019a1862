// The trial of a regular file by its name, in a folder held open whose reading listed it as one:
// opened directly for each right, with no O_PATH open and no reopen through /proc, so a file
// costs the fewest calls a true answer needs.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "access/host_calls.h"
#include "access/object_rights_trial.h"
#include "access/permission_bits.h"

namespace engine {

/// What trying a listed file by its name gave.
struct ListedFileTried {
  enum class Outcome {
    kTried,      ///< `status` and `rights` are those of the regular file at the name
    kUnreached,  ///< the file opened could not be looked at: `error` says why
    kByPath,     ///< the name holds something else now, or the try needs what only an O_PATH
                 ///< descriptor gives: the caller tries the object as it tries an unlisted one
  };
  Outcome outcome = Outcome::kByPath;
  struct statx status {};  ///< kTried: of the file opened
  int error = 0;           ///< kUnreached: the errno of its statx
  RightsTried rights;      ///< kTried
};

/// Where listed files are tried from.
struct ListingFolder {
  int fd = -1;             ///< the folder held open (O_PATH) whose reading listed the files
  std::uint64_t mount = 0;  ///< its mount (statx's id)
  int self_fds = -1;        ///< the kernel's /proc/self/fd held open, or -1 without it
  /// The ids this process is checked by, given where the access check was seen to answer in this
  /// process (AccessCheckAnswers): a write the permission bits refuse to them is then first asked
  /// of the check (RefusedAsForeseen). Null: none is.
  const ProcessIds* ids = nullptr;
};

/// Tries the regular file `name` in `folder` for the rights `why_not` asks by opening it directly
/// for reading, never following a link and never blocking (O_NOFOLLOW|O_NONBLOCK|O_NOCTTY): only
/// what is so opened is answered for, since a refusal of a name cannot be tied to what stands
/// there when it is looked at next. Its status comes from the descriptor (statx); its write is
/// tried as a file reached through a descriptor is (TryFileWrite, with `ids` for the refusals
/// foreseen), the file read reopened through /proc/self/fd. kByPath, for the caller to try the
/// file through an O_PATH descriptor, where its read is not asked, is refused or fails, where
/// there is no /proc, and where the name holds anything but a regular file (a swap: the process
/// that may write the folder and made it can put a FIFO there, or a device node it may move on
/// the same file system, which is then opened without blocking and closed at once). A refused
/// write's cause is asked of the file held (WithCause).
/// With `at_once`, which the caller gives only where both rights are asked and the name is on
/// the folder's own mount, known writable (neither read-only, overlayfs nor FUSE), the name is
/// first opened for reading and writing together: allowed, it answers both (whatever allows both
/// allows each); refused, each is tried alone as above. A file on another mount than the
/// folder's then gives kByPath. Throws ProcessShortage.
ListedFileTried TryListedFile(HostCalls& calls, const ListingFolder& folder, const char* name,
                              const WhyNotTried& why_not, MountTypes& mounts, bool at_once = false);

}  // namespace engine
