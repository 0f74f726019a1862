/*
 * Simulates the host's file calls over a map of scripted objects keyed by path. Each call becomes
 * a key such as "openat /a RDONLY DIR", may be redirected or made to fail by the script, and is
 * logged as "key = result" or as the errno name. Open descriptors map to the normalised name they
 * reached, so later fstat, read, getdents64 and close resolve through that name. Where rewrites
 * relative paths and /proc/self/fd links against the descriptor table. Find strips the descriptor
 * wrapper, a trailing "/." and ".." steps before the lookup.
 */
#include "tests/doubles/scripted_host_calls.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string FlagsName(int flags) {
  std::string name;
  // O_TMPFILE carries the O_DIRECTORY bit, so it is tested as a whole mask first and takes no "
  // DIR"; for example, O_RDONLY|O_DIRECTORY|O_NOFOLLOW gives "RDONLY DIR NOFOLLOW".
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    name = "TMPFILE";
  } else if (flags & O_PATH) {
    name = "PATH";
  } else if ((flags & O_ACCMODE) == O_WRONLY) {
    name = "WRONLY";
  } else if ((flags & O_ACCMODE) == O_RDWR) {
    name = "RDWR";
  } else {
    name = "RDONLY";
  }
  if ((flags & O_DIRECTORY) && (flags & O_TMPFILE) != O_TMPFILE) name += " DIR";
  if (flags & O_APPEND) name += " APPEND";
  if (flags & O_NOFOLLOW) name += " NOFOLLOW";
  return name;
}

}  // namespace

ScriptedHostCalls::ScriptedHostCalls() {
  Object fds;
  fds.fs_type = PROC_SUPER_MAGIC;
  // Registered as procfs so that fstatfs on a descriptor open there reports PROC_SUPER_MAGIC.
  Put("/proc/self/fd", fds);
}

ScriptedHostCalls::Object& ScriptedHostCalls::Put(const std::string& path, Object object) {
  // An inode of zero means none was scripted; the first object, put by the constructor, gets 1000
  // and the next new path 1001.
  if (object.inode == 0) object.inode = objects_.size() + 1000;
  return objects_[path] = std::move(object);
}

std::vector<int> ScriptedHostCalls::FlagsOf(const std::string& key) const {
  std::vector<int> flags;
  // flags_ keeps one entry per openat with that key, so repeated opens of the same name each
  // appear.
  const auto [first, last] = flags_.equal_range(key);
  for (auto at = first; at != last; ++at) flags.push_back(at->second);
  return flags;
}

bool ScriptedHostCalls::Asked(const std::string& prefix) const {
  for (const std::string& line : log_) {
    // rfind from position 0 is a starts-with test.
    if (line.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// The name a call reaches: "/proc/self/fd/N" and "." of an open descriptor are the object open
// there; any other path is its text, after the open folder's name when relative.
std::string ScriptedHostCalls::Where(int directory, const std::string& path) const {
  std::string joined = path;
  // Only relative paths on an open descriptor are joined: with descriptor 3 open as "/a", "b"
  // becomes "/a/b" and "." becomes "/a/."; a descriptor open as "/" gives "/b", and an unknown
  // descriptor gives "?/b".
  if (directory != AT_FDCWD && (path.empty() || path.front() != '/')) {
    const auto at = open_.find(directory);
    const std::string folder = at == open_.end() ? "?" : at->second;
    joined = path == "." ? folder + "/." : folder == "/" ? "/" + path : folder + "/" + path;
  }
  constexpr char kSelf[] = "/proc/self/fd/";
  if (joined.rfind(kSelf, 0) == 0) {
    // With descriptor 5 open as "/a", "/proc/self/fd/5" becomes "/proc/self/fd/{/a}"; a number
    // that is not open leaves the text as it is.
    const auto at = open_.find(std::atoi(joined.c_str() + sizeof kSelf - 1));
    if (at != open_.end()) return "/proc/self/fd/{" + at->second + "}";
  }
  return joined;
}

namespace {

// "F/.." names the folder F is in, by F's own name: ".." of an open folder reaches its parent
// unless the script redirects it (a folder moved away).
std::string Parent(std::string name) {
  while (name.size() > 3 && name.ends_with("/..")) {
    name.resize(name.size() - 3);
    const std::size_t slash = name.rfind('/');
    // Each trailing "/.." removes the last segment: "/a/b/.." gives "/a", and "/a/.." gives "/"
    // because a slash at index 0 is kept.
    name.resize(slash == std::string::npos ? 0 : std::max<std::size_t>(slash, 1));
  }
  return name;
}

}  // namespace

const ScriptedHostCalls::Object* ScriptedHostCalls::Find(const std::string& name) const {
  std::string object = name;
  // Strips the 15-character "/proc/self/fd/{" and the closing brace.
  if (object.rfind("/proc/self/fd/{", 0) == 0) object = object.substr(15, object.size() - 16);
  // "/." alone is too short to strip and stays as it is.
  if (object.size() > 2 && object.ends_with("/.")) object.resize(object.size() - 2);
  object = Parent(object);
  const auto at = objects_.find(object);
  return at == objects_.end() ? nullptr : &at->second;
}

int ScriptedHostCalls::Answer(const std::string& key, int result) {
  // A folder failure hits every key in which a space is followed by the folder's text, unless the
  // rest after it is exactly "." or begins with ". ". For folder "/a", "openat /a/b RDONLY" fails
  // with its errno.
  for (const auto& [folder, error] : failures_below_) {
    const std::size_t at = key.find(" " + folder);
    const std::string_view after = at == std::string::npos ? "" : std::string_view(key).substr(at + 1 + folder.size());
    if (at != std::string::npos && after != "." && !after.starts_with(". ")) result = -error;
  }
  const auto failure = failures_.find(key);
  // An exact failure for the key overrides any folder failure.
  if (failure != failures_.end()) result = -failure->second;
  // A log line reads, for example, "openat /a RDONLY DIR = 3" or "fstat /a = ENOENT".
  log_.push_back(key + " = " + (result < 0 ? std::string(strerrorname_np(-result)) : std::to_string(result)));
  return result;
}

int ScriptedHostCalls::OpenAt(int directory, const char* path, int flags, mode_t) {
  std::string where = Where(directory, path);
  const std::string key = "openat " + where + " " + FlagsName(flags);
  flags_.emplace(key, flags);
  // The key is recorded before redirecting, so the log and flags keep the name asked for while the
  // object reached is the redirect's.
  if (const auto redirect = redirects_.find(key); redirect != redirects_.end()) where = redirect->second;
  const Object* object = Find(where);
  int result = object ? 0 : -ENOENT;
  // Asking for a directory of a non-directory gives ENOTDIR; O_TMPFILE is excluded because it
  // carries O_DIRECTORY.
  if (object && (flags & O_DIRECTORY) && (flags & O_TMPFILE) != O_TMPFILE && !S_ISDIR(object->mode)) result = -ENOTDIR;

  // Success returns the next descriptor number, which advances only if Answer left the call
  // successful.
  if (result == 0) result = next_fd_;
  result = Answer(key, result);
  if (result < 0) return result;
  ++next_fd_;
  // The stored name is normalised as Find normalises, so later calls on this descriptor reach the
  // same object.
  std::string name = where;
  if (name.rfind("/proc/self/fd/{", 0) == 0) name = name.substr(15, name.size() - 16);
  if (name.size() > 2 && name.ends_with("/.")) name.resize(name.size() - 2);
  name = Parent(name);
  // A temporary file is named "(unnamed)" under its folder.
  if ((flags & O_TMPFILE) == O_TMPFILE) name += "/(unnamed)";
  open_[result] = name;
  most_open_ = std::max(most_open_, open_.size());
  return result;
}

void ScriptedHostCalls::Close(int fd) {
  const auto at = open_.find(fd);
  log_.push_back("close " + (at == open_.end() ? std::to_string(fd) + " (not open)" : at->second));
  if (at != open_.end()) open_.erase(at);
  // Reading and listing progress belongs to the descriptor and goes with it.
  read_at_.erase(fd);
  listed_.erase(fd);
}

int ScriptedHostCalls::Fstat(int fd, struct stat* status) {
  const auto at = open_.find(fd);
  const std::string name = at == open_.end() ? "?" : at->second;
  const Object* object = Find(name);
  // A descriptor that is not open, or whose object is gone, gives EBADF.
  const int result = Answer("fstat " + name, object ? 0 : -EBADF);
  if (result == 0) {
    *status = {};
    status->st_mode = object->mode;
    status->st_nlink = object->links;
    status->st_ino = object->inode;
    status->st_dev = 1;
  }
  return result;
}

int ScriptedHostCalls::FstatAt(int directory, const char* path, struct stat* status, int flags) {
  const std::string where = Where(directory, path);
  const bool follow = !(flags & AT_SYMLINK_NOFOLLOW);
  const Object* object = Find(where);
  const bool link = links_.count(where) != 0;
  // A scripted link looked at without following succeeds even with no object behind it, and
  // reports S_IFLNK with mode 0777.
  int result = object || (link && !follow) ? 0 : -ENOENT;
  result = Answer("fstatat " + where + (follow ? "" : " NOFOLLOW"), result);
  if (result == 0) {
    *status = {};
    status->st_mode = link && !follow ? (S_IFLNK | 0777) : object->mode;
  }
  return result;
}

int ScriptedHostCalls::Fstatfs(int fd, struct statfs* status) {
  const auto at = open_.find(fd);
  const std::string name = at == open_.end() ? "?" : at->second;
  const Object* object = Find(name);
  const int result = Answer("fstatfs " + name, object ? 0 : -EBADF);
  if (result == 0) {
    *status = {};
    status->f_type = object->fs_type;
    if (object->read_only) status->f_flags = ST_RDONLY;
  }
  return result;
}

int ScriptedHostCalls::ReadLinkAt(int directory, const char* path, std::string* target) {
  // An empty path reads the link open on the descriptor itself: ENOENT when that object is not a
  // link, EBADF when nothing is open there.
  if (*path == '\0') {  // the open link itself
    const auto at = open_.find(directory);
    const std::string name = at == open_.end() ? "?" : at->second;
    const Object* object = Find(name);
    const bool link = object && S_ISLNK(object->mode);
    const int result = Answer("readlinkat " + name, link ? 0 : object ? -ENOENT : -EBADF);
    if (result == 0) *target = object->content;
    return result;
  }
  const std::string where = Where(directory, path);
  // Only a /proc/self/fd link resolves, to the name open there; any other path answers EINVAL, as
  // a non-link does.
  const bool self = where.rfind("/proc/self/fd/{", 0) == 0;
  const int result = Answer("readlinkat " + where, self ? 0 : -EINVAL);
  if (result == 0) *target = where.substr(15, where.size() - 16);
  return result;
}

long ScriptedHostCalls::GetDents64(int fd, void* buffer, std::size_t size) {
  const auto at = open_.find(fd);
  const std::string name = at == open_.end() ? "?" : at->second;
  const Object* object = Find(name);
  // Once a descriptor has listed, later calls answer 0, which is the end of the directory.
  if (listed_[fd] || !object) return Answer("getdents64 " + name, object ? 0 : -EBADF);
  // Passing 1 lets a scripted failure replace it; the real byte count is returned below.
  const int result = Answer("getdents64 " + name, 1);
  if (result < 0) return result;
  listed_[fd] = true;
  // The records the kernel writes: inode, offset, length, type, the name and its zero byte,
  // each record a multiple of 8 bytes long.
  auto* out = static_cast<char*>(buffer);
  std::size_t filled = 0;
  for (const auto& [entry, type] : object->entries) {
    // A 19-byte header (inode, offset, length, type) plus the name and its zero byte, rounded up
    // to 8: the name "ab" takes 19+2+1=22, rounded to 24. The inode and offset stay zero.
    const std::size_t length = (19 + entry.size() + 1 + 7) / 8 * 8;
    if (filled + length > size) break;
    char* record = out + filled;
    std::memset(record, 0, length);
    const auto record_length = static_cast<unsigned short>(length);
    std::memcpy(record + 16, &record_length, sizeof record_length);
    record[18] = static_cast<char>(type);
    std::memcpy(record + 19, entry.c_str(), entry.size() + 1);
    filled += length;
  }
  return static_cast<long>(filled);
}

int ScriptedHostCalls::GetIds(uid_t* uid, gid_t* gid, std::vector<gid_t>* groups) {
  // Without scripted ids the call answers ENOSYS.
  const int result = Answer("getids", ids_ ? 0 : -ENOSYS);
  if (result == 0) {
    *uid = ids_->uid;
    *gid = ids_->gid;
    *groups = ids_->groups;
  }
  return result;
}

int ScriptedHostCalls::GetCwd(std::string* path) {
  const int result = Answer("getcwd", 0);
  if (result == 0) *path = working_folder_;
  return result;
}

std::string ScriptedHostCalls::Named(int directory, const char* path, int flags) const {
  // AT_EMPTY_PATH with an empty path names the open descriptor itself.
  if ((flags & AT_EMPTY_PATH) && *path == '\0') {
    const auto at = open_.find(directory);
    return at == open_.end() ? "?" : at->second;
  }
  return Where(directory, path);
}

int ScriptedHostCalls::Statx(int directory, const char* path, int flags, unsigned, struct statx* status) {
  std::string where = Named(directory, path, flags);
  const bool by_name = !((flags & AT_EMPTY_PATH) && *path == '\0');
  // NOFOLLOW appears in the key only for a lookup by name.
  const std::string key = "statx " + where + (by_name && (flags & AT_SYMLINK_NOFOLLOW) ? " NOFOLLOW" : "");
  if (const auto redirect = redirects_.find(key); redirect != redirects_.end()) where = redirect->second;
  const Object* object = Find(where);
  const int result = Answer(key, object ? 0 : -ENOENT);
  if (result == 0) {
    *status = {};
    status->stx_mode = static_cast<std::uint16_t>(object->mode);
    status->stx_nlink = static_cast<std::uint32_t>(object->links);
    status->stx_uid = object->uid;
    status->stx_gid = object->gid;
    status->stx_ino = object->inode;
    status->stx_dev_minor = 1;
    status->stx_mnt_id = object->mount;
    // The masks tell the caller which fields and attribute bits carry meaning.
    status->stx_mask = STATX_BASIC_STATS | STATX_MNT_ID;
    status->stx_attributes = object->attributes;
    status->stx_attributes_mask = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  }
  return result;
}

int ScriptedHostCalls::FaccessAt2(int directory, const char* path, int mode, int flags) {
  const std::string where = Named(directory, path, flags);
  std::string checked;
  if (mode & R_OK) checked += " R_OK";
  if (mode & W_OK) checked += " W_OK";
  if (mode & X_OK) checked += " X_OK";
  // F_OK is zero, so only a mode of zero is labelled F_OK.
  if (mode == F_OK) checked = " F_OK";
  const Object* object = Find(where);
  return Answer("faccessat2 " + where + checked, object ? 0 : -ENOENT);
}

long ScriptedHostCalls::Read(int fd, void* buffer, std::size_t size) {
  const auto at = open_.find(fd);
  const std::string name = at == open_.end() ? "?" : at->second;
  const Object* object = Find(name);
  if (!object) return Answer("read " + name, -EBADF);
  std::size_t& done = read_at_[fd];
  // Returns what remains after the offset, capped at `size`: with 10 bytes of content, 8 already
  // read and a size of 4, it returns 2.
  const std::size_t count = std::min(size, object->content.size() - std::min(done, object->content.size()));
  const int result = Answer("read " + name, static_cast<int>(count));
  // The copy and the offset update happen only when Answer kept a positive count.
  if (result > 0) {
    std::memcpy(buffer, object->content.data() + done, count);
    done += count;
  }
  return result;
}
