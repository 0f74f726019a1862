#include "access/path_access.h"

#include <fcntl.h>

#include <cerrno>

#include "access/access_stop.h"
#include "access/descriptor.h"
#include "access/errors.h"
#include "access/object_rights_trial.h"
#include "access/object_trials.h"
#include "access/proc_self.h"
#include "access/refusal_cause.h"

namespace engine {
namespace {

constexpr const char* kDuring = "cannot try access to a path";

// The link /proc/self/fd/N of a descriptor (`self`), with the kernel's /proc: the kernel's name of
// the open object. None when the name is 4,096 bytes or longer (the kernel cannot hand it out,
// though the object can still be reopened there).
std::optional<std::string> ReadLink(HostCalls& calls, const std::string& self) {
  std::string target;
  if (FileSystemError(-calls.ReadLinkAt(AT_FDCWD, self.c_str(), &target), kDuring) != 0) return std::nullopt;
  if (target.empty()) return std::nullopt;
  return target;
}

// `path` without the "/" and "." segments that end it: they ask for a folder, which creating the
// name may make.
std::string_view WithoutTrailingDots(std::string_view path) {
  for (;;) {
    if (path.size() > 1 && path.back() == '/') {
      path.remove_suffix(1);
    } else if (path.size() > 2 && path.ends_with("/.")) {
      path.remove_suffix(2);
    } else {
      return path;
    }
  }
}

// The name that creating would make for `path`: the path itself, without the "/" and "." that end
// it, and without one ".." after it, which once the name is made names the folder that holds it,
// whose write is what creating the name takes.
std::string_view NameToCreate(std::string_view path) {
  const std::string_view named = WithoutTrailingDots(path);
  if (named.size() > 3 && named.ends_with("/..")) return WithoutTrailingDots(named.substr(0, named.size() - 3));
  return named;
}

// Whether `below`, the part of a name below its first missing segment, holds a ".." segment,
// which would climb out of the folders `mkdir -p` makes.
bool ClimbsOut(std::string_view below) { return (std::string(below) + "/").find("/../") != std::string::npos; }

// The first missing segment of `path` (a prefix of it as given) when the name that creating
// would make (NameToCreate) is missing from there on: the walk met ENOENT at that segment, so
// every segment after it is missing too. None when the path is not missing, or missing outside
// that name.
std::optional<std::string_view> FirstMissing(std::string_view path, const std::optional<StopPoint>& stop) {
  if (!stop || stop->error != ENOENT || path.empty() || path == "/") return std::nullopt;
  const std::string_view named = NameToCreate(path);
  const std::string_view missing = stop->path;
  if (!named.starts_with(missing) || (named.size() > missing.size() && named[missing.size()] != '/')) {
    return std::nullopt;
  }
  return missing;
}

// Creating the first missing segment `missing` of a path, and every missing folder below it as
// `mkdir -p` would, then the name: writing to the folder that holds `missing` (the working folder
// for a relative name alone), tried once, as a directory's write is, since whoever may write
// there may create the name and all below it. A name that is there after all (a link whose
// target is missing, or one made since the path was tried) is not what writing to that folder
// would make: unknown, with ENOENT.
Trial TryCreate(HostCalls& calls, std::string_view missing) {
  const std::size_t slash = missing.rfind('/');
  const std::string parent(slash == std::string_view::npos ? "." : slash == 0 ? "/" : missing.substr(0, slash));
  const std::string name(slash == std::string_view::npos ? missing : missing.substr(slash + 1));
  const Descriptor folder(calls, calls.OpenAt(AT_FDCWD, parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.ok()) return FailedTrial(folder.error());
  struct stat entry;
  const int looked = calls.FstatAt(folder.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW);
  if (looked == 0) return {Answer::kUnknown, ENOENT, Note::kNone};
  if (FileSystemError(-looked, kDuring) != ENOENT) return FailedTrial(-looked);
  return TryWriteDirectory(calls, folder.get());
}

// Making the missing `path`, where `stop` says it is missing from its first missing segment on:
// that segment's folder's write (TryCreate); unknown with ENOENT when a ".." below that segment
// would lead out of the folders made, to a folder whose write is not the one tried. None when
// the path is not simply missing.
std::optional<Trial> CreateTrial(HostCalls& calls, std::string_view path, const std::optional<StopPoint>& stop) {
  const std::optional<std::string_view> missing = FirstMissing(path, stop);
  if (!missing) return std::nullopt;
  if (ClimbsOut(NameToCreate(path).substr(missing->size()))) return Trial{Answer::kUnknown, ENOENT, Note::kNone};
  return TryCreate(calls, *missing);
}

// The path opened as a folder and read into `*listing`.
void ListFolder(HostCalls& calls, const std::string& path, FolderListing* listing) {
  const Descriptor folder(calls, OpenFolderToList(calls, AT_FDCWD, path.c_str()));
  listing->open_error = FileSystemError(folder.error(), "cannot open a folder");
  if (!folder.ok()) return;
  const int unread = ReadHeldDirectory(calls, folder.get(), &listing->entries);
  listing->read_error = FileSystemError(unread, "cannot read a folder");
}

// Gives `access` the answers of its three rights.
void Give(PathAccess& access, const RightsTried& rights) {
  access.read = rights.read;
  access.list = rights.list;
  access.write = rights.write;
}

// A folder reached by a path: listed by the path (the listing shown, opened by the path again),
// and read by reopening the object through /proc, or without /proc by its path again, as a
// folder only and as the same folder.
class PathFolder final : public FolderReading {
 public:
  PathFolder(HostCalls& calls, const std::string& path, const FolderListing& listed, const OpenedObject& object,
             const struct stat& status)
      : calls_(calls), path_(path), listed_(listed), object_(object), status_(status) {}

  void ReadAndList(const WhyNotTried& why_not, RightsTried& rights) override {
    rights.list = NotTried(why_not.list);
    if (why_not.list == Note::kNone) rights.list = WithCause(calls_, object_.fd, Asked::kList, Listed());
    rights.read = NotTried(why_not.read);
    if (why_not.read == Note::kNone) rights.read = WithCause(calls_, object_.fd, Asked::kRead, Read());
  }

 private:
  // The list right, from the listing.
  Trial Listed() const {
    const int error = listed_.open_error ? listed_.open_error : listed_.read_error;
    return error ? FailedTrial(error) : Allowed();
  }

  // The read right: the object opened anew through /proc; without it, the folder at the path.
  Trial Read() const {
    if (object_.self) return TryOpen(calls_, object_.self_directory, object_.self, O_RDONLY);
    const Descriptor folder(calls_,
                            ReopenFolderByName(calls_, AT_FDCWD, path_.c_str(), true, status_.st_dev, status_.st_ino));
    if (folder.error() == ESTALE) return NotTried(Note::kReplaced);
    return folder.ok() ? Allowed() : FailedTrial(folder.error());
  }

  HostCalls& calls_;
  const std::string& path_;
  const FolderListing& listed_;
  const OpenedObject& object_;
  const struct stat& status_;
};

// The rights of an object not reached, its open having failed with `error`: where access stops,
// and making it where it is missing. The path is still listed when the caller shows a listing.
PathAccess Unreached(HostCalls& calls, const std::string& path, Rights wanted, int error, FolderListing* listing) {
  PathAccess access;
  Give(access, FailedRights(WhyNotTriedOf(wanted), error));
  if (listing) ListFolder(calls, path, listing);
  access.stop = FindWhereAccessStops(calls, path, error);
  if (wanted.write) access.create = CreateTrial(calls, path, access.stop);
  return access;
}

// Where the object open at `self` is, as the kernel names it, when it still has a name.
std::optional<std::string> Resolved(HostCalls& calls, bool proc_usable, const std::string& self,
                                    const struct stat& status) {
  const std::optional<std::string> link = proc_usable ? ReadLink(calls, self) : std::nullopt;
  // An object removed while open has no name left: the link then only tells where it was.
  if (link && link->front() == '/' && status.st_nlink > 0) return link;
  return std::nullopt;
}

}  // namespace

PathAccess TryPath(HostCalls& calls, const std::string& path, Rights wanted, FolderListing* listing) {
  const Descriptor object(calls, calls.OpenAt(AT_FDCWD, path.c_str(), O_PATH | O_CLOEXEC));
  if (!object.ok()) return Unreached(calls, path, wanted, object.error(), listing);
  PathAccess access;
  struct stat status;
  if (const int failed = calls.Fstat(object.get(), &status)) {
    Give(access, FailedRights(WhyNotTriedOf(wanted), -failed));
    if (listing) ListFolder(calls, path, listing);
    return access;
  }
  access.kind = KindOf(status.st_mode);
  const std::string self = SelfPath(object.get());
  const bool proc_usable = ProcIsTheKernels(calls);
  access.resolved = Resolved(calls, proc_usable, self, status);
  FolderListing own_listing;
  FolderListing& listed = listing ? *listing : own_listing;
  if (wanted.list || listing) ListFolder(calls, path, &listed);
  const OpenedObject opened{object.get(), access.kind, nullptr, AT_FDCWD, proc_usable ? self.c_str() : nullptr};
  PathFolder folder(calls, path, listed, opened, status);
  Give(access, TryObjectRights(calls, opened, WhyNotTriedOf(wanted), folder));
  return access;
}

}  // namespace engine
