// What one try found: what the object is, and each right's answer and why.
#pragma once

#include <sys/types.h>

#include <compare>
#include <cstdint>

namespace engine {

/// Which object a file system holds, and the mount it was reached through (statx's mount id):
/// the same through every name of it on that mount (hard links), another place under a bind
/// mount elsewhere, where other mount options (read-only, say) may answer otherwise.
struct ObjectId {
  dev_t device = 0;
  ino_t inode = 0;
  std::uint64_t mount = 0;
  auto operator<=>(const ObjectId&) const = default;
};

/// What the object at a path is, links followed.
enum class Kind {
  kUnreached,  ///< the path could not be opened: missing, a broken or looping link, no search right
  kDirectory,
  kFile,  ///< a regular file
  kFifo,
  kSocket,
  kCharacterDevice,
  kBlockDevice,
  kLink,  ///< only where links are not followed: below a scanned tree's top
};

/// The answer of one try.
enum class Answer {
  kAllowed,
  kDenied,   ///< refused (IsRefusal)
  kUnknown,  ///< it could not be told, or not without an effect on the object or another process
};

/// Why a right was not tried, or could not be told, where no errno says it all.
enum class Note {
  kNone,
  kNotAsked,         ///< the caller did not ask for this right (no expectation asks for it)
  kFifoNotOpened,    ///< opening a FIFO would wake a process waiting on its other end
  kSocketNotOpened,  ///< a socket is connected to, not opened
  kDeviceNotOpened,  ///< opening a device can act on the device
  kNoProc,           ///< the kernel's /proc is not usable, and only it reopens the object
  kReplaced,         ///< the path named another folder when it was opened again
  kOverlay,          ///< on overlayfs, opening a file for writing copies the whole file up
  kFuse,             ///< on FUSE, opening a file for writing is handed to the file system's server
  kNoUnnamedFiles,   ///< the file system makes no unnamed file, and a named one would be seen
  kNotAFolder,       ///< only a folder has entries to list
  kNoPath,           ///< the caller had no path to try
  kAppendOnly,       ///< (allowed) the file may only be appended to: a plain open for writing was refused
  kLink,             ///< a link below a scanned tree's top is not followed, so nothing of it is tried
  kNotAskedByOnly,   ///< the scan was asked for other rights only
};

/// Why a refused right was refused, as far as the host tells it without guessing.
enum class Cause {
  kUnknown,             ///< the right was not refused, or nothing tells why it was
  kReadOnlyFileSystem,  ///< EROFS: the mount or the file system is read-only
  kFileAttribute,       ///< EPERM on a write to an object marked immutable or append-only
  kPermissions,         ///< the kernel's access check refuses the right too: permission bits, ACLs,
                        ///< ids, capabilities, and the security modules that answer it (SELinux, Smack)
  kSecurityPolicy,      ///< the access check allows the right that the try was refused: a policy
                        ///< on the request itself (Landlock, AppArmor, seccomp)
};

/// One right as it was tried: the errno it met (0 for none: always so for kAllowed, never so for
/// kDenied) and, for kUnknown, a note when the errno alone does not say why; an allowed write
/// that only appending could make notes kAppendOnly. Only a refused right has a cause
/// (WithCause); every other answer's is kUnknown. A right not tried where a try would have an
/// effect is kDenied when the kernel's access check refuses it (DecideByAccessCheck), and
/// kUnknown with `check_allows` when the check allows it: an allowance of the check is never
/// an answer, since the check does not see every policy the real request meets (Landlock's).
struct Trial {
  Answer answer = Answer::kUnknown;
  int error = 0;
  Note note = Note::kNotAsked;
  Cause cause = Cause::kUnknown;
  bool check_allows = false;  ///< kUnknown only: the access check allows the right not tried
};

/// The rights a caller wants tried.
struct Rights {
  bool read = true;
  bool list = true;
  bool write = true;
};

}  // namespace engine
