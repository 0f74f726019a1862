// What this process can do with the object at a path, found out by trying it, never by asking
// for permission bits: a security module (Landlock, for one) refuses only the real request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "access/access_stop.h"
#include "access/directory_reader.h"
#include "access/host_calls.h"
#include "access/trial.h"

namespace engine {

/// The path opened as a folder and listed, for a caller that shows the entries.
struct FolderListing {
  int open_error = 0;  ///< the errno of opening the path as a folder; 0 when it opened
  int read_error = 0;  ///< the errno of reading its entries; 0 when they were read whole
  DirectoryEntries entries;
};

/// What TryPath found.
struct PathAccess {
  Kind kind = Kind::kUnreached;
  /// Where the object is, as the kernel names the open object (a link's target, not the link);
  /// none when it was not reached, when /proc cannot name it, when it has no name left (removed
  /// while open), or when its name is 4,096 bytes or longer.
  std::optional<std::string> resolved;
  /// For an object not reached: where access stops.
  std::optional<StopPoint> stop;
  Trial read, list, write;
  /// Making the missing path, as `mkdir -p` and then the name would: set only when write is
  /// wanted and the path is not reached because it is missing from a segment on (ENOENT, `stop`
  /// that first missing segment; a segment refused or no folder stops otherwise). It is the
  /// write of the last folder reached, the one that holds the first missing segment, tried once
  /// as a directory's write is, since a process that may write there can make every missing
  /// folder and the name; unknown with ENOENT when the segment is there after all (a link whose
  /// target is missing: creating through it makes the target, elsewhere), or when a ".." below
  /// it would lead out of the folders made.
  std::optional<Trial> create;
};

/// Tries the rights `wanted` on the object at `path` (host bytes, opened as given, as the kernel
/// reads them: a relative path from the working folder itself, links followed);
/// a right not wanted is kUnknown with Note::kNotAsked. Everything starts from one O_PATH open
/// and fstat; only a directory or a regular file is ever reopened, through /proc/self/fd when
/// the kernel's /proc is usable:
///  - read: opening it for reading anew; without /proc, a directory by its path again (as a
///    directory only, and the same one), a regular file not at all;
///  - list: the path opened as a folder and its entries read (into `*listing` when given, which
///    also gets the folder's open and read errors even when list is not wanted); not a folder:
///    unknown, kNotAFolder;
///  - write: for a directory, an unnamed file (O_TMPFILE) made and dropped at once; for a regular
///    file, opening it for writing without creating or truncating (and, when that is refused with
///    EPERM, for appending), never on overlayfs or FUSE;
///  - a FIFO, a socket or a device is never reopened: its read and write are not tried.
/// Where a right is not tried because the try would act (a FIFO, a socket, a device; a file's
/// write on overlayfs; a folder's write where no unnamed file can be made), the kernel's access
/// check on the O_PATH descriptor decides a refusal on a local file system
/// (DecideByAccessCheck); its allowance leaves the right unknown, marked check_allows.
/// Each refused right has its cause (WithCause), told from the object already open, with calls
/// made for refused rights only. An object not reached has every wanted right as its failed open answered, and `stop` says
/// where access stops; when write is wanted and the path is missing from a segment on, `create`
/// is the write of the folder that would hold that segment, tried as a directory's write is.
/// Holds at most three descriptors at a time and none when it returns. Throws ProcessShortage
/// when the process runs short.
PathAccess TryPath(HostCalls& calls, const std::string& path, Rights wanted, FolderListing* listing = nullptr);

}  // namespace engine
