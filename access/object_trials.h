// The tries of one object already open O_PATH, shared by a path's try and a tree's scan.
#pragma once

#include <cerrno>
#include <optional>
#include <string>

#include "access/host_calls.h"
#include "access/refusal_cause.h"
#include "access/trial.h"

namespace engine {

/// What a mount's file system is (statfs's type) and whether it is read-only (ST_RDONLY: the
/// mount or its file system), the same for every object of the mount.
struct MountFacts {
  long type = 0;
  bool read_only = false;
};

/// The answer of a right that was allowed.
inline Trial Allowed() { return {Answer::kAllowed, 0, Note::kNone}; }
/// The answer of a right not tried, for `note`.
inline Trial NotTried(Note note) { return {Answer::kUnknown, 0, note}; }

/// The answer of a try that failed with `error`: kDenied for a refusal, kUnknown for any other.
/// Throws ProcessShortage for a shortage, except EAGAIN, which an open meets for a lease another
/// process holds on the file.
Trial FailedTrial(int error);

/// The kind of an object of `mode` (links followed, so never a link).
Kind KindOf(mode_t mode);

/// Why an object of `kind` is never opened: a FIFO, a socket or a device; kNone for a directory
/// or a regular file.
Note NeverOpened(Kind kind);

/// The answer of opening `path` relative to `directory` with `flags` (never blocking, never
/// taking a terminal) and closing it at once.
Trial TryOpen(HostCalls& calls, int directory, const char* path, int flags);

/// A right of the object of `kind` open at `fd` (O_PATH) that is never tried, since opening it
/// would act (NeverOpened: a FIFO, a socket, a device): not tried, with that note, decided by the
/// access check on a local file system of type `fs_type` (DecideByAccessCheck: a refusal of the
/// check is the open's; `held` is the statx already made of `fd`, if any). Nothing is opened. A
/// link's right is never asked, not even of the check.
Trial TryWithoutOpening(HostCalls& calls, int fd, Kind kind, Asked asked, long fs_type,
                        const struct statx* held = nullptr);

/// Writing to the directory open at `fd`: an unnamed file (O_TMPFILE) made and dropped at once,
/// so no name ever appears. Where the file system makes none (EOPNOTSUPP, EISDIR): unknown
/// (kNoUnnamedFiles), decided by the access check (DecideByAccessCheck) when the file system,
/// of type `fs_type` when the caller knows it, else asked of `fd`, is local.
Trial TryWriteDirectory(HostCalls& calls, int fd, std::optional<long> fs_type = {});

/// Writing to the regular file open at `fd`, reopened as `self` relative to `self_directory`
/// (its /proc/self/fd path from AT_FDCWD, or its number in a held /proc/self/fd) for writing
/// without creating or truncating, and closed untouched; when that is refused with EPERM, for
/// appending (a file that may only be appended to), whose own refusal is then the answer. Not
/// tried on overlayfs or FUSE, where the open would copy the file up or hand it to the file
/// system's server: on overlayfs the access check decides a refusal (DecideByAccessCheck), on
/// FUSE nothing is asked. The file system's type is `fs_type` when the caller knows it (from
/// another file of the same mount), else asked of `fd`.
Trial TryWriteFile(HostCalls& calls, int fd, int self_directory, const char* self, std::optional<long> fs_type = {});

/// Opens `path` relative to `directory` for writing, never creating,
/// truncating, blocking or taking a terminal; when that is refused with EPERM, for appending (a
/// file that may only be appended to), whose own refusal is then the answer. The answer
/// (kAppendOnly when only appending was allowed), and into `*opened` the descriptor of the open
/// allowed, which the caller closes (-1 when none was).
Trial OpenForWriting(HostCalls& calls, int directory, const char* path, int* opened);

/// Without the kernel's /proc, the folder of `device` and `inode` opened again for reading as
/// `name` relative to `directory` (links in its last segment followed only when `follow`): that
/// asks its read right alone, as a reopen through /proc would, where "." of it would ask its
/// search right too. Only a folder opens (a FIFO put in its place never is). The descriptor, or
/// the negated errno of the open or of its statx, or -ESTALE when the name holds another object
/// now (device and inode): an answer there would be another object's.
int ReopenFolderByName(HostCalls& calls, int directory, const char* name, bool follow, dev_t device, ino_t inode);

/// The file system type (statfs's f_type) of the object open at `fd`, or -errno. Throws
/// ProcessShortage for a shortage.
long FileSystemType(HostCalls& calls, int fd);

/// The file system type of the object open at `fd` and whether its mount is read-only (statfs's
/// ST_RDONLY, set for a read-only mount and for a read-only file system alike); none when statfs
/// fails. Throws ProcessShortage for a shortage.
std::optional<MountFacts> MountFactsOf(HostCalls& calls, int fd);

/// A write to a regular file on a read-only mount: refused (EROFS) without a try, since the
/// mount refuses every open for writing. Where the kernel would name another refusal first (on a
/// mount made read-only by a bind: the permissions, an immutable file, a program running from
/// it), EROFS is still the answer: a refusal either way, the one that holds whatever else changes.
inline Trial RefusedByReadOnlyMount() { return {Answer::kDenied, EROFS, Note::kNone, Cause::kReadOnlyFileSystem}; }

}  // namespace engine
