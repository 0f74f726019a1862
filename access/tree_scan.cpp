#include "access/tree_scan.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "access/descriptor.h"
#include "access/directory_reader.h"
#include "access/errors.h"
#include "access/mount_table.h"
#include "access/object_trials.h"
#include "access/proc_self.h"
#include "access/refusal_cause.h"

namespace engine {
namespace {

constexpr const char* kDuring = "cannot scan a tree";

// Folders on the current path held open at most; the ones nearest the top are closed first.
constexpr std::size_t kHeldFolders = 64;

constexpr int kStatxFlags = AT_EMPTY_PATH | AT_NO_AUTOMOUNT;
constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_INO | STATX_MNT_ID;

// A folder on the current path: its entries, the next one to visit, and how to know it again.
struct Frame {
  int fd = -1;  // O_PATH; -1 while closed to spare descriptors
  dev_t device = 0;
  ino_t inode = 0;
  std::uint64_t mount = 0;
  std::vector<std::string> names;
  std::size_t next = 0;
  std::size_t path_size = 0;  // the length of the folder's own path
  // The folders walked in it so far, by device, inode and mount: one met again under another name
  // (an exchange, a rename) is not walked twice, while a bind of one beside it (the same folder
  // on another mount, maybe read-only) is another place, walked. At most one for each of its names.
  std::set<std::tuple<dev_t, ino_t, std::uint64_t>> walked;
};

// What statx said of an open object.
struct Status {
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  dev_t device = 0;
  ino_t inode = 0;
  std::uint64_t mount = 0;
};

class Scan {
 public:
  Scan(HostCalls& calls, const ScanRequest& request, ScanSink& sink, ScanEnd& end)
      : calls_(calls),
        request_(request),
        sink_(sink),
        end_(end),
        // Held for the whole scan: each reopen then looks up one name, not the four of
        // "/proc/self/fd/N" (8.7 % of a scan's CPU time on a tree of 200,000 objects).
        self_fds_(calls, ProcIsTheKernels(calls) ? calls.OpenAt(AT_FDCWD, "/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC) : -EBADF) {}

  ~Scan() {
    for (const Frame& frame : frames_) {
      if (frame.fd >= 0) calls_.Close(frame.fd);
    }
  }

  ScanEnd Run(const std::string& top) {
    path_ = top;
    std::string_view named = top;  // a top given with a trailing "/" is left out by its name alone
    while (named.size() > 1 && named.back() == '/') named.remove_suffix(1);
    if (request_.excluded.count(std::string(named)) != 0) {
      sink_.LeftOut(top);
      return end_;
    }
    if (sink_.Interrupted()) return Interrupted();
    const int fd = calls_.OpenAt(AT_FDCWD, top.c_str(), O_PATH | O_CLOEXEC);
    if (!Visit(fd, 0, std::nullopt, AT_FDCWD, top.c_str())) return end_;
    while (!frames_.empty()) {
      Frame& frame = frames_.back();
      if (frame.next == frame.names.size()) {
        if (!Leave()) break;
        continue;
      }
      const std::string& name = frame.names[frame.next++];
      path_.resize(frame.path_size);
      if (path_.empty() || path_.back() != '/') path_.push_back('/');
      path_.append(name);
      if (request_.excluded.count(path_) != 0) {
        sink_.LeftOut(path_);
        continue;
      }
      if (sink_.Interrupted()) return Interrupted();
      const std::uint64_t mount = frame.mount;
      const int child = calls_.OpenAt(frame.fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      Visit(child, frames_.size(), mount, frame.fd, name.c_str());
    }
    return end_;
  }

 private:
  ScanEnd Interrupted() {
    end_.complete = false;
    return end_;
  }

  // Why each right is not to be tried on an object: kNone where it is to be.
  struct WhyNotTried {
    Note read, list, write;
  };

  // What the request and then the sink say of the rights of `object`.
  WhyNotTried AskOf(const ScannedObject& object) {
    const Rights& request = request_.wanted;
    const Rights sink = sink_.Wanted(object);
    const auto why_not = [](bool requested, bool wanted) {
      return !requested ? Note::kNotAskedByOnly : !wanted ? Note::kNotAsked : Note::kNone;
    };
    return {why_not(request.read, sink.read), why_not(request.list, sink.list), why_not(request.write, sink.write)};
  }

  // The answer `trial` for a right that is asked (`why_not` kNone); not tried otherwise.
  static Trial IfWanted(Note why_not, const Trial& trial) {
    return why_not == Note::kNone ? trial : NotTried(why_not);
  }

  // The answer of `trial` (a try with an effect on the object, made only here) for a right that
  // is asked; not tried otherwise.
  template <class Try>
  static Trial TriedIfWanted(Note why_not, Try&& trial) {
    return why_not == Note::kNone ? trial() : NotTried(why_not);
  }

  // Tries the object just opened as `fd` (or the negated errno of its open) as `name` in the
  // folder open at `folder` (AT_FDCWD and the path for the top) at `depth`, below a folder on
  // mount `parent_mount` (none for the top), hands it to the sink, and enters it when it is a
  // folder to enter. False when nothing was entered.
  bool Visit(int fd, std::size_t depth, std::optional<std::uint64_t> parent_mount, int folder, const char* name) {
    ScannedObject object;
    object.path = path_;
    object.depth = depth;
    Descriptor held(calls_, fd);
    if (!held.ok()) {
      const Trial failed = FailedTrial(held.error());
      const WhyNotTried asked = AskOf(object);
      object.read = IfWanted(asked.read, failed);
      object.list = IfWanted(asked.list, failed);
      object.write = IfWanted(asked.write, failed);
      Hand(object);
      return false;
    }
    struct statx raw;
    if (const int failed = calls_.Statx(held.get(), "", kStatxFlags, kStatxMask, &raw)) {
      const Trial unknown = FailedTrial(-failed);
      const WhyNotTried asked = AskOf(object);
      object.read = IfWanted(asked.read, unknown);
      object.list = IfWanted(asked.list, unknown);
      object.write = IfWanted(asked.write, unknown);
      Hand(object);
      return false;
    }
    const Status status{raw.stx_mode,  raw.stx_uid, raw.stx_gid, makedev(raw.stx_dev_major, raw.stx_dev_minor),
                        raw.stx_ino, raw.stx_mnt_id};
    if (S_ISDIR(status.mode) && WalkedHere(status)) return MetAgain();
    object.kind = KindOf(status.mode);
    object.has_status = true;
    object.mode = status.mode & 07777;
    object.uid = status.uid;
    object.gid = status.gid;
    object.id = {status.device, status.inode, status.mount};
    if (object.kind == Kind::kDirectory) object.not_entered = WhyNotEntered(status, depth, parent_mount);
    const WhyNotTried wanted = AskOf(object);
    object.list = IfWanted(wanted.list, NotTried(Note::kNotAFolder));
    std::string target;
    if (object.kind == Kind::kLink) {
      if (FileSystemError(-calls_.ReadLinkAt(held.get(), "", &target), kDuring) == 0) object.target = target;
    }
    if (const Note never = NeverOpened(object.kind); never != Note::kNone) {
      TryWithoutOpeningEach(held.get(), status, raw, wanted, object);
      if (object.kind == Kind::kLink) object.list = IfWanted(wanted.list, NotTried(never));
      Hand(object);
      return false;
    }
    const bool proc = self_fds_.ok();
    char self[24];
    std::snprintf(self, sizeof self, "%d", held.get());
    // A refused right's cause is told from `held` and the statx already made of it.
    const auto caused = [&](Asked asked, const Trial& trial) { return WithCause(calls_, held.get(), asked, trial, &raw); };
    if (object.kind == Kind::kFile) {
      object.read = TriedIfWanted(wanted.read, [&] {
        return caused(Asked::kRead, proc ? TryOpen(calls_, self_fds_.get(), self, O_RDONLY) : NotTried(Note::kNoProc));
      });
      object.write = TriedIfWanted(wanted.write, [&] {
        return caused(Asked::kWriteFile,
                      proc ? TryWriteFile(calls_, held.get(), self_fds_.get(), self, FileSystemTypeOf(held.get(), status))
                           : NotTried(Note::kNoProc));
      });
      Hand(object);
      return false;
    }
    // A folder: it is read as it is listed, through /proc (which asks the read right only), or
    // without /proc as "." of it (which asks the search right too).
    const bool enter = object.not_entered == NotEntered::kNo;
    const Descriptor listing(calls_, proc ? OpenFolderToList(calls_, self_fds_.get(), self)
                                          : ReopenFolderByName(folder, name, depth, status));
    Frame frame;
    if (listing.error() == ESTALE) {  // another folder stood at the name when it was opened again
      object.read = IfWanted(wanted.read, NotTried(Note::kReplaced));
      object.list = IfWanted(wanted.list, NotTried(Note::kReplaced));
      object.write =
          TriedIfWanted(wanted.write, [&] { return caused(Asked::kWriteFolder, TryWriteDirectory(calls_, held.get())); });
      ++end_.unlisted;
      Hand(object);
      return false;
    }
    int list_error = listing.ok() ? 0 : FileSystemError(listing.error(), kDuring);
    // Reading and listing ask the same access check, so a refused open's cause is told once.
    Trial opened = Allowed();
    if (!listing.ok()) {
      opened = FailedTrial(list_error);
      if (wanted.read == Note::kNone || wanted.list == Note::kNone) opened = caused(Asked::kRead, opened);
    }
    object.read = IfWanted(wanted.read, opened);
    if (listing.ok()) {
      list_error = FileSystemError(
          ReadEntries(
              calls_, listing.get(), [&](const char* name, unsigned char) { if (enter) frame.names.emplace_back(name); },
              !enter),
          kDuring);
    }
    if (list_error != 0) {
      ++end_.unlisted;
      if (enter) {
        object.unlisted = list_error;
        // Looking "." up in it asks the folder's search right, and nothing of anything in it.
        const Descriptor inside(calls_, calls_.OpenAt(held.get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        object.searchable = FileSystemError(inside.error(), kDuring) == 0;
      }
    }
    object.list = TriedIfWanted(wanted.list, [&] {
      return list_error == 0 ? Allowed() : listing.ok() ? caused(Asked::kList, FailedTrial(list_error)) : opened;
    });
    object.write =
        TriedIfWanted(wanted.write, [&] { return caused(Asked::kWriteFolder, TryWriteDirectory(calls_, held.get())); });
    Hand(object);
    if (!enter || list_error != 0) return false;
    std::sort(frame.names.begin(), frame.names.end());
    frame.device = status.device;
    frame.inode = status.inode;
    frame.mount = status.mount;
    frame.path_size = path_.size();
    frame.fd = held.get();
    held.Release();
    Push(std::move(frame));
    return true;
  }

  // The read and write `wanted` of `object`, never opened (a FIFO, a socket, a device, a link),
  // open O_PATH at `fd`, of which `raw` is the statx: decided by the access check where it may
  // decide them (TryWithoutOpening).
  void TryWithoutOpeningEach(int fd, const Status& status, const struct statx& raw, const WhyNotTried& wanted,
                             ScannedObject& object) {
    const auto tried = [&](Asked asked) {
      const long type = FileSystemTypeOf(fd, status).value_or(-1L);
      return TryWithoutOpening(calls_, fd, object.kind, asked, type, &raw);
    };
    object.read = TriedIfWanted(wanted.read, [&] { return tried(Asked::kRead); });
    object.write = TriedIfWanted(wanted.write, [&] { return tried(Asked::kWriteFile); });
  }

  // Without /proc, the folder `status` describes opened again for reading by its name in
  // `folder` (links not followed below the top): that asks its read right alone, as the kernel's
  // /proc reopen would, where "." of it would ask the search right too. Only a folder can open
  // (a FIFO put there never is); one that is not the folder tried gives -ESTALE.
  int ReopenFolderByName(int folder, const char* name, std::size_t depth, const Status& status) {
    const int flags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (depth > 0 ? O_NOFOLLOW : 0);
    Descriptor opened(calls_, calls_.OpenAt(folder, name, flags));
    if (!opened.ok()) return -opened.error();
    struct statx raw;
    if (const int failed = calls_.Statx(opened.get(), "", kStatxFlags, kStatxMask, &raw)) return failed;
    if (makedev(raw.stx_dev_major, raw.stx_dev_minor) != status.device || raw.stx_ino != status.inode) return -ESTALE;
    const int fd = opened.get();
    opened.Release();
    return fd;
  }

  // The file system type of the object open at `fd`: the same for every object of a mount, so
  // asked once per mount (6.4 % of a scan's CPU time on a tree of 200,000 files); none when it
  // cannot be told, so that the try asks it itself.
  std::optional<long> FileSystemTypeOf(int fd, const Status& status) {
    const auto known = fs_types_.find(status.mount);
    if (known != fs_types_.end()) return known->second;
    const long type = FileSystemType(calls_, fd);
    if (type < 0) return std::nullopt;
    fs_types_.emplace(status.mount, type);
    return type;
  }

  NotEntered WhyNotEntered(const Status& status, std::size_t depth, std::optional<std::uint64_t> parent_mount) {
    if (request_.max_depth && depth >= *request_.max_depth) return NotEntered::kMaxDepth;
    if (!parent_mount || *parent_mount == status.mount) return NotEntered::kNo;
    if (request_.one_file_system) return NotEntered::kMount;
    if (IsPseudoFileSystem(mounts_.TypeOf(calls_, status.mount))) return NotEntered::kPseudoFileSystem;
    return NotEntered::kNo;
  }

  void Hand(ScannedObject& object) {
    ++end_.objects;
    object.path = path_;
    sink_.Found(object);
  }

  // Whether the folder `status` describes was walked already in the folder being walked.
  bool WalkedHere(const Status& status) const {
    return !frames_.empty() && frames_.back().walked.count({status.device, status.inode, status.mount}) != 0;
  }

  // A folder met again at the path being visited, having been walked under another name in the
  // same folder: it is not tried or walked again, and what stands at that name was not seen, so
  // the path is named as changed. False: nothing was entered.
  bool MetAgain() {
    end_.complete = false;
    sink_.Changed(path_);
    return false;
  }

  // Holds `frame` as the deepest folder, remembered as walked in the folder holding it, closing
  // the one nearest the top when too many are held.
  void Push(Frame&& frame) {
    if (!frames_.empty()) frames_.back().walked.emplace(frame.device, frame.inode, frame.mount);
    frames_.push_back(std::move(frame));
    if (frames_.size() - first_open_ > kHeldFolders) {
      calls_.Close(frames_[first_open_].fd);
      frames_[first_open_].fd = -1;
      ++first_open_;
    }
  }

  // Leaves the deepest folder for the one holding it, having checked that it is still at its
  // name there (CheckedAtItsName). False when the scan of this top ends.
  bool Leave() {
    const bool go_on = frames_.size() < 2 ? CheckedTopAtItsPath() : CheckedAtItsName();
    calls_.Close(frames_.back().fd);
    frames_.pop_back();
    return go_on;
  }

  // After the deepest folder's walk: its name in the folder holding it must still name it
  // (device and inode, the name looked up without following a link). When it does not (the
  // folder was renamed, exchanged with another, moved away, or a link or another folder put in
  // its place), what was found under its path is not what stands there: its path is handed to
  // Changed and the scan is not complete. The folder holding it, when it was closed to spare
  // descriptors, is reopened as ".." of the folder left and must be the one left (device and
  // inode); when it cannot be, the scan cannot go back, and the scan of this top ends (false).
  bool CheckedAtItsName() {
    const Frame& done = frames_.back();
    Frame& parent = frames_[frames_.size() - 2];
    path_.resize(done.path_size);
    const bool back = parent.fd >= 0 || ReopenedAsParent(done, parent);
    if (!back || !AtItsName(parent.fd, done)) {
      end_.complete = false;
      sink_.Changed(path_);
    }
    return back;
  }

  // After the top's walk: its path, looked up again as it was opened (from the working folder,
  // links followed), must still name it, or it was renamed, exchanged, moved away or replaced
  // while it was walked, and what was found under its path is not what stands there: the path
  // is handed to Changed and the scan is not complete. True: nothing is left to walk anyway.
  bool CheckedTopAtItsPath() {
    const Frame& top = frames_.back();
    path_.resize(top.path_size);
    struct statx raw;
    const int error =
        FileSystemError(-calls_.Statx(AT_FDCWD, path_.c_str(), AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO, &raw), kDuring);
    if (error != 0 || !IsFolder(raw, top)) {
      end_.complete = false;
      sink_.Changed(path_);
    }
    return true;
  }

  // Whether the last name of `path_` in the folder open at `folder` names `done`, looked up
  // without following a link. An answer that cannot be had (the folder can no longer be
  // searched) cannot say it does.
  bool AtItsName(int folder, const Frame& done) {
    const char* name = path_.c_str() + path_.rfind('/') + 1;
    struct statx raw;
    const int error =
        FileSystemError(-calls_.Statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO, &raw),
                        kDuring);
    return error == 0 && IsFolder(raw, done);
  }

  // Opens ".." of `done` as `parent`, the folder it was found in, closed to spare descriptors:
  // false when ".." cannot be opened or is not that folder.
  bool ReopenedAsParent(const Frame& done, Frame& parent) {
    Descriptor up(calls_, calls_.OpenAt(done.fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (FileSystemError(up.error(), kDuring) != 0) return false;
    struct statx raw;
    if (FileSystemError(-calls_.Statx(up.get(), "", kStatxFlags, kStatxMask, &raw), kDuring) != 0) return false;
    if (!IsFolder(raw, parent)) return false;
    parent.fd = up.get();
    up.Release();
    first_open_ = frames_.size() - 2;
    return true;
  }

  // Whether `raw` describes the folder of `frame`.
  static bool IsFolder(const struct statx& raw, const Frame& frame) {
    return S_ISDIR(raw.stx_mode) && makedev(raw.stx_dev_major, raw.stx_dev_minor) == frame.device &&
           raw.stx_ino == frame.inode;
  }

  HostCalls& calls_;
  const ScanRequest& request_;
  ScanSink& sink_;
  ScanEnd& end_;  // how the scan stands, kept up to date for a caller that catches a shortage
  const Descriptor self_fds_;  // /proc/self/fd, where each object is reopened by its number
  std::unordered_map<std::uint64_t, long> fs_types_;  // by mount id
  MountTable mounts_;
  std::string path_;
  std::vector<Frame> frames_;
  std::size_t first_open_ = 0;  // frames before it have their descriptor closed
};

}  // namespace

ScanEnd ScanTree(HostCalls& calls, const std::string& top, const ScanRequest& request, ScanSink& sink,
                 ScanEnd* so_far) {
  ScanEnd here;
  ScanEnd& end = so_far ? *so_far : here;
  end = ScanEnd{};
  return Scan(calls, request, sink, end).Run(top);
}

}  // namespace engine
