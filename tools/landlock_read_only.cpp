// Runs a command confined by a Landlock ruleset that refuses every change to the file system
// (writing a file, making or removing any entry) and allows everything else: the confinement a
// build step or an agent gets, which no permission bit shows.
//   landlock_read_only COMMAND [ARGUMENT...]
// Exits 77 when the kernel offers no Landlock, 126 when the ruleset cannot be applied.
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: landlock_read_only COMMAND [ARGUMENT...]\n");
    return 2;
  }
  landlock_ruleset_attr ruleset{};
  ruleset.handled_access_fs = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                              LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                              LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                              LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                              LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
  // No rule follows: each handled right is refused everywhere.
  const long fd = syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0);
  if (fd < 0) {
    std::fprintf(stderr, "landlock_read_only: no Landlock here: %s\n", std::strerror(errno));
    return errno == ENOSYS || errno == EOPNOTSUPP ? 77 : 126;
  }
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || syscall(SYS_landlock_restrict_self, fd, 0) != 0) {
    std::fprintf(stderr, "landlock_read_only: cannot apply the ruleset: %s\n", std::strerror(errno));
    return 126;
  }
  close(static_cast<int>(fd));
  execv(argv[1], argv + 1);
  std::fprintf(stderr, "landlock_read_only: cannot run %s: %s\n", argv[1], std::strerror(errno));
  return 127;
}
