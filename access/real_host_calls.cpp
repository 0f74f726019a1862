#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "access/host_calls.h"

namespace engine {
namespace {

int Result(long value) { return value < 0 ? -errno : static_cast<int>(value); }

class KernelCalls final : public HostCalls {
 public:
  int OpenAt(int directory, const char* path, int flags, mode_t mode) override {
    return Result(openat(directory, path, flags, mode));
  }
  void Close(int fd) override { close(fd); }
  int Fstat(int fd, struct stat* status) override { return Result(fstat(fd, status)); }
  int FstatAt(int directory, const char* path, struct stat* status, int flags) override {
    return Result(fstatat(directory, path, status, flags));
  }
  int Fstatfs(int fd, struct statfs* status) override { return Result(fstatfs(fd, status)); }
  int ReadLinkAt(int directory, const char* path, std::string* target) override {
    char buffer[PATH_MAX + 1];
    const ssize_t length = readlinkat(directory, path, buffer, sizeof buffer);
    if (length < 0) return -errno;
    if (length > PATH_MAX) return -ENAMETOOLONG;
    target->assign(buffer, static_cast<std::size_t>(length));
    return 0;
  }
  long GetDents64(int fd, void* buffer, std::size_t size) override {
    const ssize_t filled = getdents64(fd, buffer, size);
    return filled < 0 ? -errno : filled;
  }
  int Statx(int directory, const char* path, int flags, unsigned mask, struct statx* status) override {
    return Result(statx(directory, path, flags, mask, status));
  }
  long Read(int fd, void* buffer, std::size_t size) override {
    const ssize_t got = read(fd, buffer, size);
    return got < 0 ? -errno : got;
  }
  // The system call itself: the C library's faccessat answers some flags by its own reckoning
  // from the permission bits where the kernel has no faccessat2, and only the kernel's answer
  // says anything here.
  int FaccessAt2(int directory, const char* path, int mode, int flags) override {
    return Result(syscall(SYS_faccessat2, directory, path, mode, flags));
  }
  int GetIds(uid_t* uid, gid_t* gid, std::vector<gid_t>* groups) override {
    for (;;) {
      const int count = getgroups(0, nullptr);
      if (count < 0) return -errno;
      groups->resize(static_cast<std::size_t>(count));
      const int got = getgroups(count, groups->data());
      if (got >= 0) {
        groups->resize(static_cast<std::size_t>(got));
        break;
      }
      if (errno != EINVAL) return -errno;  // EINVAL: a group was added between the two calls
    }
    *uid = geteuid();
    *gid = getegid();
    return 0;
  }
  int GetCwd(std::string* path) override {
    for (std::size_t size = PATH_MAX;; size *= 2) {
      path->resize(size);
      if (getcwd(path->data(), size)) {
        path->resize(std::strlen(path->c_str()));
        return 0;
      }
      if (errno != ERANGE) return -errno;
    }
  }
};

}  // namespace

HostCalls& RealHostCalls() {
  static KernelCalls calls;
  return calls;
}

}  // namespace engine
