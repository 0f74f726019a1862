// The trial of a regular file by its name, in a folder held open whose reading listed it as one:
// opened directly for each right, with no O_PATH open and no reopen through /proc, so a file
// costs the fewest calls a true answer needs.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "access/host_calls.h"
#include "access/object_rights_trial.h"

namespace engine {

/// What trying a listed file by its name gave.
struct ListedFileTried {
  enum class Outcome {
    kTried,      ///< `status` and `rights` are those of the regular file at the name
    kUnreached,  ///< nothing could be opened or looked up at the name: `error` says why
    kByPath,     ///< the name holds something else now, or the try needs what only an O_PATH
                 ///< descriptor gives: the caller tries the object as it tries an unlisted one
  };
  Outcome outcome = Outcome::kByPath;
  struct statx status {};  ///< kTried: of the file opened, or looked up by the name when none was
  int error = 0;           ///< kUnreached: the errno of the look-up
  RightsTried rights;      ///< kTried
};

/// Where listed files are tried from.
struct ListingFolder {
  int fd = -1;             ///< the folder held open (O_PATH) whose reading listed the files
  std::uint64_t mount = 0;  ///< its mount (statx's id)
  int self_fds = -1;        ///< the kernel's /proc/self/fd held open, or -1 without it
};

/// Tries the regular file `name` in `folder` for the rights `why_not` asks, each by opening it
/// directly, never following a link and never blocking (O_NOFOLLOW|O_NONBLOCK|O_NOCTTY):
///  - read by opening the name for reading, whose descriptor then gives its status (statx), so
///    the answer and the status are of one object; a file no open reached has its status
///    looked up by the name;
///  - write, on a mount whose facts `mounts` tells (asked of the file read, or of the folder when
///    the file is on its mount): refused without a try on a read-only one
///    (RefusedByReadOnlyMount), decided by the access check on overlayfs and not tried on FUSE
///    (as TryWriteFile does), else by opening for writing (for appending after an EPERM) the
///    file read, reopened through /proc/self/fd, or, with no file read or no /proc, the name,
///    and then a file opened that is not the one the status describes (device and inode) gives
///    kByPath.
/// The name can be swapped between the folder's reading and the open only by a process that may
/// write the folder: what it puts there is opened at most without blocking and closed at once,
/// and anything but a regular file gives kByPath. A refused right's cause is asked of the file
/// held when there is one, else of the name (WithCause).
/// With `at_once`, which the caller gives only where both rights are asked and the name is on
/// the folder's own mount, known writable (neither read-only, overlayfs nor FUSE), the name is
/// first opened for reading and writing together: allowed, it answers both (whatever allows both
/// allows each); refused, each is tried alone as above. A file on another mount than the
/// folder's then gives kByPath. Throws ProcessShortage.
ListedFileTried TryListedFile(HostCalls& calls, const ListingFolder& folder, const char* name,
                              const WhyNotTried& why_not, MountTypes& mounts, bool at_once = false);

}  // namespace engine
