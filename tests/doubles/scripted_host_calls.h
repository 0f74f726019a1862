// A fake of the access engine's host calls: it answers each call from a script of objects and
// failures, and records every call it was asked, as a disk interface's logging fake does. It
// never resolves a path: a path names an object only when the script names it so, literally.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "access/host_calls.h"

class ScriptedHostCalls final : public engine::HostCalls {
 public:
  /// What the fake knows of an object, found by the exact text it is opened by.
  struct Object {
    mode_t mode = S_IFDIR | 0755;
    nlink_t links = 1;
    long fs_type = 0xEF53;  ///< ext4
    ino_t inode = 0;        ///< 0: a number of its own
    std::vector<std::pair<std::string, unsigned char>> entries;  ///< names and d_type, for getdents64
    std::uint64_t mount = 1;  ///< statx's mount id
    uid_t uid = 0;
    gid_t gid = 0;
    std::string content;  ///< what read(2) gives; a link's target for readlinkat of the open link
    std::uint64_t attributes = 0;  ///< statx's stx_attributes (STATX_ATTR_IMMUTABLE, …); all of them known
    bool read_only = false;        ///< statfs's ST_RDONLY: its mount is read-only
  };

  /// /proc/self/fd is the kernel's unless the script says otherwise.
  ScriptedHostCalls();

  /// Puts `object` at `path`. Reopening an open object through "/proc/self/fd/N" or "." of it
  /// reaches the object open at N: that is the kernel's promise the engine relies on.
  Object& Put(const std::string& path, Object object);
  /// Makes every call whose key (as Log shows it, without the result) is `key` fail with `error`.
  void Fail(const std::string& key, int error) { failures_[key] = error; }
  /// Makes every call that names a path below `folder` by its name, "." of it aside, fail with
  /// `error`: a folder that cannot be searched (EACCES) refuses every look-up of a name in it.
  void FailBelow(const std::string& folder, int error) { failures_below_[folder + "/"] = error; }
  /// Makes every open, or statx by name, whose key is `key` reach the object at `other` instead:
  /// a path swapped for another object between two looks at it. A statx by name that does not
  /// follow a link has the key "statx PATH NOFOLLOW".
  void Redirect(const std::string& key, const std::string& other) { redirects_[key] = other; }
  /// Makes the object at `path` a link for fstatat without AT_SYMLINK_NOFOLLOW.
  void PutLink(const std::string& path) { links_.insert(path); }
  /// Makes the ids call answer these ids; without it, it fails with ENOSYS.
  void SetIds(uid_t uid, gid_t gid, std::vector<gid_t> groups) { ids_ = Ids{uid, gid, std::move(groups)}; }
  /// Whether SetIds was called.
  bool HasIds() const { return ids_.has_value(); }
  /// Makes getcwd answer `path` ("/work" unless set); Fail("getcwd", …) makes it fail.
  void SetWorkingFolder(std::string path) { working_folder_ = std::move(path); }

  /// Every call in order, as "openat /srv/x PATH = 3", "fstat /srv/x = 0", …, descriptors named
  /// by the object they hold.
  const std::vector<std::string>& Log() const { return log_; }
  /// Whether a call whose key starts with `prefix` was made.
  bool Asked(const std::string& prefix) const;
  /// The flags of every open whose key is `key`, in order.
  std::vector<int> FlagsOf(const std::string& key) const;
  /// Descriptors open now, and the most open at once.
  std::size_t OpenNow() const { return open_.size(); }
  std::size_t MostOpen() const { return most_open_; }

  int OpenAt(int directory, const char* path, int flags, mode_t mode) override;
  void Close(int fd) override;
  int Fstat(int fd, struct stat* status) override;
  int FstatAt(int directory, const char* path, struct stat* status, int flags) override;
  int Fstatfs(int fd, struct statfs* status) override;
  int ReadLinkAt(int directory, const char* path, std::string* target) override;
  long GetDents64(int fd, void* buffer, std::size_t size) override;
  int GetCwd(std::string* path) override;
  int GetIds(uid_t* uid, gid_t* gid, std::vector<gid_t>* groups) override;
  int Statx(int directory, const char* path, int flags, unsigned mask, struct statx* status) override;
  /// Allows (0) unless the script fails its key, "faccessat2 /s R_OK" ("W_OK", "W_OK X_OK").
  int FaccessAt2(int directory, const char* path, int mode, int flags) override;
  long Read(int fd, void* buffer, std::size_t size) override;

 private:
  std::string Where(int directory, const std::string& path) const;
  // The object a call names: the one open at `directory` for an empty path with AT_EMPTY_PATH,
  // else `path` relative to it.
  std::string Named(int directory, const char* path, int flags) const;
  int Answer(const std::string& key, int result);
  const Object* Find(const std::string& name) const;

  struct Ids {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
  };
  std::optional<Ids> ids_;
  std::map<std::string, Object> objects_;
  std::map<std::string, int> failures_;
  std::map<std::string, int> failures_below_;
  std::multimap<std::string, int> flags_;  // the flags of each open, by its key
  std::set<std::string> links_;
  std::map<std::string, std::string> redirects_;
  std::map<int, std::string> open_;  // descriptor → the object's name
  std::map<int, bool> listed_;       // descriptors whose entries were handed out
  std::map<int, std::size_t> read_at_;  // how far each descriptor's content was read
  std::size_t most_open_ = 0;
  int next_fd_ = 100;
  std::string working_folder_ = "/work";
  std::vector<std::string> log_;
};
