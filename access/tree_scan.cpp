#include "access/tree_scan.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <cerrno>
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
  Scan(HostCalls& calls, const ScanRequest& request, ScanSink& sink)
      : calls_(calls),
        request_(request),
        sink_(sink),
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
    ++end_.objects;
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
      object.read = IfWanted(wanted.read, NotTried(never));
      object.write = IfWanted(wanted.write, NotTried(never));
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
    object.path = path_;
    sink_.Found(object);
  }

  // Holds `frame` as the deepest folder, closing the one nearest the top when too many are held.
  void Push(Frame&& frame) {
    frames_.push_back(std::move(frame));
    if (frames_.size() - first_open_ > kHeldFolders) {
      calls_.Close(frames_[first_open_].fd);
      frames_[first_open_].fd = -1;
      ++first_open_;
    }
  }

  // Leaves the deepest folder for the one holding it, checking on the way that the folder left is
  // still in it: ".." of the folder left must be the folder gone back to (device and inode). When
  // it is not (the folder was moved, or one on the way replaced), what was found under its path
  // was found elsewhere: a folder still held says so and the walk goes on there; one closed to
  // spare descriptors cannot be gone back to, so the scan of this top ends. ".." that cannot be
  // opened for want of the search right tells nothing, and a held folder is then trusted. False
  // when the scan of this top ends.
  bool Leave() {
    Frame& done = frames_.back();
    if (frames_.size() >= 2) {
      Frame& parent = frames_[frames_.size() - 2];
      Descriptor up(calls_, calls_.OpenAt(done.fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      struct statx raw;
      const int error = FileSystemError(up.error(), kDuring);
      const bool untold = parent.fd >= 0 && IsRefusal(error);
      const bool same = up.ok() && calls_.Statx(up.get(), "", kStatxFlags, kStatxMask, &raw) == 0 &&
                        makedev(raw.stx_dev_major, raw.stx_dev_minor) == parent.device && raw.stx_ino == parent.inode;
      if (!same && !untold) {
        end_.complete = false;
        if (parent.fd < 0) {
          sink_.Changed(std::string_view(path_).substr(0, parent.path_size));
          return false;
        }
        sink_.Changed(std::string_view(path_).substr(0, done.path_size));
      } else if (parent.fd < 0) {
        parent.fd = up.get();
        up.Release();
        first_open_ = frames_.size() - 2;
      }
    }
    calls_.Close(done.fd);
    frames_.pop_back();
    return true;
  }

  HostCalls& calls_;
  const ScanRequest& request_;
  ScanSink& sink_;
  const Descriptor self_fds_;  // /proc/self/fd, where each object is reopened by its number
  std::unordered_map<std::uint64_t, long> fs_types_;  // by mount id
  MountTable mounts_;
  std::string path_;
  std::vector<Frame> frames_;
  std::size_t first_open_ = 0;  // frames before it have their descriptor closed
  ScanEnd end_;
};

}  // namespace

ScanEnd ScanTree(HostCalls& calls, const std::string& top, const ScanRequest& request, ScanSink& sink) {
  return Scan(calls, request, sink).Run(top);
}

}  // namespace engine
