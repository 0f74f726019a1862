// Every object under a folder, each tried as one path is, found by walking the tree.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "access/host_calls.h"
#include "access/trial.h"

namespace engine {

/// Why a folder's entries were not visited, though it was tried.
enum class NotEntered {
  kNo,
  kMount,             ///< another mount, and the scan stays on one file system
  kPseudoFileSystem,  ///< a mount of a pseudo file system (IsPseudoFileSystem) below the top
  kMaxDepth,          ///< at the depth limit
};

/// What a scan is asked.
struct ScanRequest {
  Rights wanted;                         ///< the rights tried; the others are not (kNotAskedByOnly)
  std::optional<std::size_t> max_depth;  ///< the deepest level entered from; none for no limit
  bool one_file_system = false;          ///< no mount below the top is entered
  std::set<std::string> excluded;        ///< objects left out with all below them, by their scan path (no trailing "/")
};

/// One object as the scan found it. The views are valid during the call that hands it over.
struct ScannedObject {
  std::string_view path;  ///< the top as given, then "/" and each name below it
  std::size_t depth = 0;  ///< 0 for the top
  Kind kind = Kind::kUnreached;
  bool has_status = false;  ///< whether mode, uid and gid were read (the object was reached)
  mode_t mode = 0;          ///< st_mode & 07777
  uid_t uid = 0;
  gid_t gid = 0;
  ObjectId id;              ///< with has_status
  std::string_view target;  ///< a link's target text
  NotEntered not_entered = NotEntered::kNo;
  /// A folder to be entered whose entries could not be read: the errno; 0 otherwise.
  int unlisted = 0;
  /// With `unlisted`: names in the folder can still be opened (it can be searched), so what is
  /// in it is there for whoever knows a name.
  bool searchable = false;
  Trial read, list, write;
};

/// Where a scan hands what it finds, and what may end it early.
class ScanSink {
 public:
  virtual ~ScanSink() = default;
  /// Which rights to try on `object`, asked of each object in the order of the walk before any
  /// of its rights is tried: its path, depth, kind, status, id and whether it is to be entered
  /// are set, its answers not yet
  /// (has_status false for one that could not be opened). The rights tried are those both the
  /// request and this want; a right only this leaves out is kUnknown with Note::kNotAsked.
  virtual Rights Wanted(const ScannedObject& object) {
    (void)object;
    return {};
  }
  /// Whether Wanted may answer objects differently. When it does not (the default), a file the
  /// folder's reading lists as regular is opened by its name before Wanted could be asked of it,
  /// and Wanted is not asked of it.
  virtual bool NarrowsRights() const { return false; }
  /// One object, in the order of the walk, after Wanted.
  virtual void Found(const ScannedObject& object) = 0;
  /// The folder walked at `path` was no longer at its name when its walk ended (renamed,
  /// exchanged, moved away, or replaced by another object), or the folder met at `path` had been
  /// walked already under another name in the same folder (then it is neither handed to Found
  /// nor walked again): what was found under `path`, if anything, is not what stands there.
  virtual void Changed(std::string_view path) = 0;
  /// The object at `path` was left out, with all below it, as the request's `excluded` asks:
  /// nothing of it was opened or tried.
  virtual void LeftOut(std::string_view path) { (void)path; }
  /// Whether the scan is to end now, before its next object.
  virtual bool Interrupted() { return false; }
};

/// How a scan ended.
struct ScanEnd {
  bool complete = true;        ///< false when interrupted or a folder changed under it
  std::uint64_t objects = 0;   ///< objects tried (handed to Found)
  std::uint64_t unlisted = 0;  ///< folders whose entries could not be read
};

/// Scans the tree at `top` (host bytes, opened as given, links followed): the top first (depth
/// 0), then depth-first below it, each folder's entries in name-byte order, a folder before its
/// contents. Below the top no link is followed (a link is an object of kind kLink with its
/// target, nothing of it tried), so no loop is possible and nothing outside the tree is reached.
/// Each object is opened O_PATH without following links and tried as TryPath tries one, for the
/// rights wanted only: an object known to be a FIFO, socket or device is never opened, a folder's
/// write is an unnamed file, a file's write is never tried on overlayfs or FUSE, nor on a
/// read-only mount, where it is refused (RefusedByReadOnlyMount). A file the folder's reading
/// lists as regular is opened by its name instead (TryListedFile) when the sink narrows no right
/// (NarrowsRights): the same answers in fewer calls; only what is put at the name at that instant
/// by a process that may write the folder (a FIFO, a device node it may move) is opened, without
/// blocking, and then tried as what it is. A folder is entered unless it is at
/// the depth limit, or is another mount and the scan stays on one file system, or is a mount of
/// a pseudo file system below the top; each such folder is still read for its list right. At
/// most 64 folders on the current path are held open (a few more descriptors during a try),
/// whatever the depth. After each folder's walk its name in the folder holding it must still name
/// it (device and inode, looked up without following a link), and after the top's walk its path
/// given must still name it (looked up as it was opened), or its path is handed to Changed;
/// a folder closed on the way down is reopened as ".." of the folder left, and when that is not
/// the same folder the folder left is handed to Changed and the scan of this top ends there. The
/// folders walked in each folder on the current path are remembered (device, inode and mount),
/// and one met again there is handed to Changed, not walked twice (one folder bind-mounted twice
/// side by side is walked at each mount). A scan that hands nothing to Changed
/// and is not interrupted is complete. Memory grows with the entries
/// of the folders on the current path only. Throws ProcessShortage; `so_far`, when given, holds
/// how the scan stands after each object, so that a caller that catches it can say how far it went.
ScanEnd ScanTree(HostCalls& calls, const std::string& top, const ScanRequest& request, ScanSink& sink,
                 ScanEnd* so_far = nullptr);

}  // namespace engine
