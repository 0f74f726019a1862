#include "access/tree_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "access/descriptor.h"
#include "access/directory_reader.h"
#include "access/errors.h"
#include "access/listed_file_trial.h"
#include "access/mount_point_folders.h"
#include "access/mount_table.h"
#include "access/object_rights_trial.h"
#include "access/object_trials.h"
#include "access/proc_self.h"
#include "access/refusal_cause.h"
#include "access/walked_entries.h"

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
  WalkedEntries entries;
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
        self_fds_(calls, ProcIsTheKernels(calls) ? calls.OpenAt(AT_FDCWD, "/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC) : -EBADF),
        files_by_name_(!sink.NarrowsRights()) {}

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
      if (frame.next == frame.entries.size()) {
        if (!Leave()) break;
        continue;
      }
      const char* name = frame.entries.Name(frame.next);
      const unsigned char type = frame.entries.Type(frame.next++);
      path_.resize(frame.path_size);
      if (path_.empty() || path_.back() != '/') path_.push_back('/');
      path_.append(name);
      if (!request_.excluded.empty() && request_.excluded.count(path_) != 0) {
        sink_.LeftOut(path_);
        continue;
      }
      if (sink_.Interrupted()) return Interrupted();
      if (type == DT_REG && files_by_name_ && VisitedByName(frame, name)) continue;
      const std::uint64_t mount = frame.mount;
      const int child = calls_.OpenAt(frame.fd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
      Visit(child, frames_.size(), mount, frame.fd, name);
    }
    return end_;
  }

 private:
  ScanEnd Interrupted() {
    end_.complete = false;
    return end_;
  }

  // Tries `name` in the deepest folder, `frame`, listed as a regular file, by its name
  // (TryListedFile) and hands it to the sink; false when it is to be tried as any other object.
  bool VisitedByName(const Frame& frame, const char* name) {
    const Rights& wanted = request_.wanted;
    const auto why_not = [](bool requested) { return requested ? Note::kNone : Note::kNotAskedByOnly; };
    const ListedFileTried tried =
        TryListedFile(calls_, {frame.fd, frame.mount, self_fds_.ok() ? self_fds_.get() : -1, Ids(frame.fd)},
                      name, {why_not(wanted.read), why_not(wanted.list), why_not(wanted.write)}, fs_types_,
                      AtOnce(frame));
    const bool both = tried.outcome == ListedFileTried::Outcome::kTried &&
                      tried.rights.read.answer == Answer::kAllowed && tried.rights.write.answer == Answer::kAllowed;
    both_allowed_in_a_row_ = both ? both_allowed_in_a_row_ + 1 : 0;

    ScannedObject object;
    object.path = path_;
    object.depth = frames_.size();
    switch (tried.outcome) {
      case ListedFileTried::Outcome::kByPath: return false;
      case ListedFileTried::Outcome::kUnreached: Unreached(object, tried.error); return true;
      case ListedFileTried::Outcome::kTried: break;
    }
    const struct statx& raw = tried.status;
    Describe(object, {raw.stx_mode, raw.stx_uid, raw.stx_gid, makedev(raw.stx_dev_major, raw.stx_dev_minor),
                      raw.stx_ino, raw.stx_mnt_id},
             object.depth, frame.mount);
    object.read = tried.rights.read;
    object.list = tried.rights.list;
    object.write = tried.rights.write;
    Hand(object);
    return true;
  }

  // Whether a file listed in `frame` may be opened for reading and writing at once: both are
  // asked, the last two files tried allowed both (where they did not, the next one seldom does,
  // and a refused open is one call more), and the name is on the folder's mount, known writable.
  bool AtOnce(const Frame& frame) {
    if (both_allowed_in_a_row_ < 2 || !request_.wanted.read || !request_.wanted.write) return false;
    const std::optional<MountFacts> facts = fs_types_.Known(frame.mount);
    if (!facts || facts->read_only || facts->type == OVERLAYFS_SUPER_MAGIC || facts->type == FUSE_SUPER_MAGIC) {
      return false;
    }
    return mount_points_.HoldsNone(calls_, frame.device, frame.inode);
  }

  // The ids a regular file's refusals are foreseen by (RefusedAsForeseen), read once, where the
  // access check answers in this scan (asked once, of the object open at `fd`); null where either
  // cannot be had.
  const ProcessIds* Ids(int fd) {
    if (!ids_asked_) {
      ids_asked_ = true;
      ProcessIds ids;
      if (calls_.GetIds(&ids.uid, &ids.gid, &ids.groups) == 0 && AccessCheckAnswers(calls_, fd)) ids_ = std::move(ids);
    }
    return ids_ ? &*ids_ : nullptr;
  }

  // What the request and then the sink say of the rights of `object`.
  WhyNotTried AskOf(const ScannedObject& object) {
    const Rights& request = request_.wanted;
    const Rights sink = sink_.Wanted(object);
    const auto why_not = [](bool requested, bool wanted) {
      return !requested ? Note::kNotAskedByOnly : !wanted ? Note::kNotAsked : Note::kNone;
    };
    return {why_not(request.read, sink.read), why_not(request.list, sink.list), why_not(request.write, sink.write)};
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
    struct statx raw;
    if (const int error = StatusError(held, raw)) return Unreached(object, error);
    const Status status{raw.stx_mode,  raw.stx_uid, raw.stx_gid, makedev(raw.stx_dev_major, raw.stx_dev_minor),
                        raw.stx_ino, raw.stx_mnt_id};
    if (S_ISDIR(status.mode) && WalkedHere(status)) return MetAgain();
    Describe(object, status, depth, parent_mount);
    const WhyNotTried why_not = AskOf(object);
    std::string target;
    if (object.kind == Kind::kLink) object.target = ReadTarget(held.get(), target);
    char self[24];
    const bool reopened = NeverOpened(object.kind) == Note::kNone && self_fds_.ok();
    if (reopened) std::snprintf(self, sizeof self, "%d", held.get());
    const OpenedObject opened{held.get(), object.kind, &raw, self_fds_.get(), reopened ? self : nullptr,
                              &fs_types_, status.mount, object.kind == Kind::kFile ? Ids(held.get()) : nullptr};
    ScannedFolder listed(*this, opened, status, {folder, name, depth > 0}, object);
    const RightsTried rights = TryObjectRights(calls_, opened, why_not, listed);
    object.read = rights.read;
    object.list = rights.list;
    object.write = rights.write;
    Hand(object);
    if (!listed.ToEnter()) return false;
    Enter(held, status, std::move(listed.frame));
    return true;
  }

  // 0 when the object was opened as `held` and its statx read into `raw`; else the errno met.
  int StatusError(const Descriptor& held, struct statx& raw) {
    if (!held.ok()) return held.error();
    return -calls_.Statx(held.get(), "", kStatxFlags, kStatxMask, &raw);
  }

  // An object that could not be opened, or whose status could not be read, with `error`: handed
  // over with every right asked answered by that failure. False: nothing was entered.
  bool Unreached(ScannedObject& object, int error) {
    const RightsTried rights = FailedRights(AskOf(object), error);
    object.read = rights.read;
    object.list = rights.list;
    object.write = rights.write;
    Hand(object);
    return false;
  }

  // What `status` says of `object`, at `depth`, below a folder on `parent_mount` (none for the top).
  void Describe(ScannedObject& object, const Status& status, std::size_t depth,
                std::optional<std::uint64_t> parent_mount) {
    object.kind = KindOf(status.mode);
    object.has_status = true;
    object.mode = status.mode & 07777;
    object.uid = status.uid;
    object.gid = status.gid;
    object.id = {status.device, status.inode, status.mount};
    if (object.kind == Kind::kDirectory) object.not_entered = WhyNotEntered(status, depth, parent_mount);
  }

  // The target of the link open at `fd`, read into `target`; empty when it cannot be read.
  std::string_view ReadTarget(int fd, std::string& target) {
    if (FileSystemError(-calls_.ReadLinkAt(fd, "", &target), kDuring) != 0) return {};
    return target;
  }

  // Where a folder stands, for reading it again by its name without /proc.
  struct Place {
    int folder;        // the folder holding it (AT_FDCWD for the top)
    const char* name;  // its name there (the path for the top)
    bool below_top;    // below the top, a link at the name is not followed
  };

  // A folder of the scan: one open, through /proc or without it by its name (ReopenFolderByName),
  // answers its read and list rights, and its entries are read for its walk when it is entered.
  class ScannedFolder final : public FolderReading {
   public:
    ScannedFolder(Scan& scan, const OpenedObject& opened, const Status& status, Place place, ScannedObject& object)
        : scan_(scan), opened_(opened), status_(status), place_(place), object_(object) {}

    void ReadAndList(const WhyNotTried& why_not, RightsTried& rights) override {
      enter_ = object_.not_entered == NotEntered::kNo;
      const Descriptor listing(scan_.calls_, Open());
      if (listing.error() == ESTALE) {  // another folder stood at the name when it was opened again
        rights.read = IfAsked(why_not.read, NotTried(Note::kReplaced));
        rights.list = IfAsked(why_not.list, NotTried(Note::kReplaced));
        Unlisted(ESTALE, false);
        return;
      }
      list_error_ = listing.ok() ? 0 : FileSystemError(listing.error(), kDuring);
      // Reading and listing ask the same access check, so a refused open's cause is told once.
      Trial opened = Allowed();
      if (!listing.ok()) {
        opened = FailedTrial(list_error_);
        if (why_not.read == Note::kNone || why_not.list == Note::kNone) opened = Caused(Asked::kRead, opened);
      }
      rights.read = IfAsked(why_not.read, opened);
      if (listing.ok()) list_error_ = ReadNames(listing.get());
      if (list_error_ != 0) Unlisted(list_error_, enter_);
      rights.list = NotTried(why_not.list);
      if (why_not.list != Note::kNone) return;
      rights.list = list_error_ == 0 ? Allowed() : listing.ok() ? Caused(Asked::kList, FailedTrial(list_error_)) : opened;
    }

    // Whether the folder is to be entered: it is one, to be entered, and its entries were read.
    bool ToEnter() const { return enter_ && list_error_ == 0; }

    Frame frame;  // with the names of its entries when it is entered

   private:
    // The folder opened for reading: through /proc (which asks the read right only), or without
    // /proc by its name (which asks the same, where "." of it would ask the search right too).
    int Open() {
      if (opened_.self) return OpenFolderToList(scan_.calls_, opened_.self_directory, opened_.self);
      return ReopenFolderByName(scan_.calls_, place_.folder, place_.name, !place_.below_top, status_.device,
                                status_.inode);
    }

    // The errno of reading the entries of the folder open at `listing`: all of them, kept, for
    // a folder to enter; one batch, enough to tell it can be read, for any other.
    int ReadNames(int listing) {
      const auto keep = [&](const char* name, unsigned char type) {
        if (enter_) frame.entries.Add(name, type);
      };
      return FileSystemError(ReadEntries(scan_.calls_, listing, keep, !enter_), kDuring);
    }

    // A folder whose entries could not be read with `error`; for one to be entered, whether names
    // in it can still be opened: looking "." up in it asks its search right, and nothing of
    // anything in it.
    void Unlisted(int error, bool to_enter) {
      list_error_ = error;
      ++scan_.end_.unlisted;
      if (!to_enter) return;
      object_.unlisted = error;
      const Descriptor inside(scan_.calls_, scan_.calls_.OpenAt(opened_.fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
      object_.searchable = FileSystemError(inside.error(), kDuring) == 0;
    }

    // `trial` of the right `asked` with its cause, told from the folder held and its statx.
    Trial Caused(Asked asked, const Trial& trial) {
      return WithCause(scan_.calls_, opened_.fd, asked, trial, opened_.status);
    }

    Scan& scan_;
    const OpenedObject& opened_;
    const Status& status_;
    const Place place_;
    ScannedObject& object_;
    bool enter_ = false;
    int list_error_ = 0;
  };

  // Holds the folder just handed over, open at `held`, as the deepest folder, with `frame`'s
  // entries in name-byte order.
  void Enter(Descriptor& held, const Status& status, Frame&& frame) {
    frame.entries.Sort();
    frame.device = status.device;
    frame.inode = status.inode;
    frame.mount = status.mount;
    frame.path_size = path_.size();
    frame.fd = held.get();
    held.Release();
    Push(std::move(frame));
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
  MountTypes fs_types_;
  MountTable mounts_;
  MountPointFolders mount_points_;
  // Files tried by their names in a row that allowed reading and writing, the first ones
  // counted as if they had.
  std::size_t both_allowed_in_a_row_ = 2;
  bool ids_asked_ = false;
  std::optional<ProcessIds> ids_;  // once asked (Ids), where they can be had
  std::string path_;
  std::vector<Frame> frames_;
  std::size_t first_open_ = 0;  // frames before it have their descriptor closed
  // Whether a file listed as regular is tried by its name: only when the sink wants the same
  // rights of every object, since the name is opened before the sink could be asked.
  const bool files_by_name_;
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
