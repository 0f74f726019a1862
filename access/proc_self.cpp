#include "access/proc_self.h"

#include <fcntl.h>
#include <linux/magic.h>

#include "access/descriptor.h"
#include "access/errors.h"

namespace engine {

bool ProcIsTheKernels(HostCalls& calls) {
  const Descriptor fds(calls, calls.OpenAt(AT_FDCWD, "/proc/self/fd", O_PATH | O_CLOEXEC));
  if (FileSystemError(fds.error(), "cannot try access to a path") != 0) return false;
  struct statfs fs;
  return calls.Fstatfs(fds.get(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

std::string SelfPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace engine
