// The host calls the access engine makes, behind one small interface: the real one goes to the
// kernel, and a test's fake answers from a script, so every rule above the calls can be tried as
// any user.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

/// The system calls the engine uses, each as the kernel defines it except for its failure: a
/// call that fails returns the negated errno value (errno itself is never read nor set), so a
/// fake needs no global state. Calls may come from several threads at once.
class HostCalls {
 public:
  virtual ~HostCalls() = default;

  /// openat(2): `directory` is an open descriptor or AT_FDCWD. A new descriptor, or -errno.
  virtual int OpenAt(int directory, const char* path, int flags, mode_t mode = 0) = 0;
  /// close(2), whose failure says nothing the engine could act on.
  virtual void Close(int fd) = 0;
  /// fstat(2): 0, or -errno.
  virtual int Fstat(int fd, struct stat* status) = 0;
  /// fstatat(2) with `flags` (AT_SYMLINK_NOFOLLOW): 0, or -errno.
  virtual int FstatAt(int directory, const char* path, struct stat* status, int flags) = 0;
  /// fstatfs(2): 0, or -errno.
  virtual int Fstatfs(int fd, struct statfs* status) = 0;
  /// readlinkat(2) into `*target`, whole: 0, or -errno (ENAMETOOLONG for a target longer than
  /// PATH_MAX).
  virtual int ReadLinkAt(int directory, const char* path, std::string* target) = 0;
  /// getdents64(2) into `buffer` of `size` bytes: the bytes filled, 0 at the end, or -errno.
  virtual long GetDents64(int fd, void* buffer, std::size_t size) = 0;
  /// statx(2) of `path` relative to `directory` (AT_EMPTY_PATH: the open object itself) with
  /// `flags` and `mask` into `*status`: 0, or -errno.
  virtual int Statx(int directory, const char* path, int flags, unsigned mask, struct statx* status) = 0;
  /// read(2) into `buffer` of `size` bytes: the bytes read, 0 at the end, or -errno.
  virtual long Read(int fd, void* buffer, std::size_t size) = 0;
  /// faccessat2(2): the kernel's access check of `path` relative to `directory` for `mode`
  /// (R_OK, W_OK, X_OK) with `flags` (AT_EMPTY_PATH: the open object itself; AT_EACCESS: by the
  /// effective ids): 0 when it allows, or -errno (ENOSYS on a kernel without it).
  virtual int FaccessAt2(int directory, const char* path, int mode, int flags) = 0;
  /// The effective user and group ids (geteuid(2), getegid(2)) and the supplementary groups
  /// (getgroups(2)) of this process into `*uid`, `*gid` and `*groups`: 0, or -errno.
  virtual int GetIds(uid_t* uid, gid_t* gid, std::vector<gid_t>* groups) = 0;
  /// getcwd(2) into `*path`, whole: 0, or -errno (ENOENT for a working folder removed, or out of
  /// this process's root).
  virtual int GetCwd(std::string* path) = 0;
};

/// The kernel's own calls. Lives for the whole process.
HostCalls& RealHostCalls();

}  // namespace engine
