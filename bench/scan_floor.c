/* The practical floor for the scan storage-probe does (`-r`), to measure it against: the same
 * real tries on every object, in the same order, with nothing else.
 *   - The path given is opened O_PATH (a link to a folder followed, as the scan opens it); every
 *     object below it is opened O_PATH|O_NOFOLLOW relative to its folder and fstat'ed.
 *   - A regular file is reopened through /proc/self/fd, for reading and then for writing
 *     (O_WRONLY, never O_CREAT or O_TRUNC), each descriptor closed at once.
 *   - A folder is reopened likewise O_RDONLY|O_DIRECTORY (its read right) and read to its end
 *     with getdents64 (its list right); its write right is an unnamed file, O_TMPFILE, made in it
 *     and closed at once, so nothing is ever named in the tree.
 *   - A link, FIFO, socket or device is never opened: its rights are not tried.
 * The /proc/self/fd folder is opened once and every reopen is relative to it, "N" rather than
 * "/proc/self/fd/N": a path walk of one component. Folders are visited depth-first, each one's
 * entries sorted by the bytes of their names, a folder before its contents, as the scan visits
 * them. One line per object, its rights as "r l w" (the letter when allowed, '-' when refused,
 * '?' when it cannot be told, '.' when it does not apply) and its path, written through stdio with
 * a 64 KiB buffer: writes of the size the scan makes, as many of them.
 * It holds one descriptor per level of the tree: enough for any tree the benchmark makes, not for
 * trees deeper than the descriptor limit, which the scan itself handles.
 * Build: cc -O2 -o scan_floor scan_floor.c     Use: scan_floor FOLDER */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

/* The flags storage-probe reopens with: O_NONBLOCK so that a lease or a mandatory lock cannot make
 * the try wait. */
#define REOPEN (O_NONBLOCK | O_NOCTTY | O_CLOEXEC)

struct linux_dirent64 {
  unsigned long long d_ino;
  long long d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

static int proc_fds;  /* /proc/self/fd, O_PATH */
static char *path;    /* the current object's path; grows as needed */
static size_t path_capacity;

/* The letter for a try: allowed, refused, or not to be told. */
static char right(int error, char letter) {
  if (error == 0) return letter;
  return error == EACCES || error == EPERM || error == EROFS ? '-' : '?';
}

static void line(char r, char l, char w) {
  char rights[7] = {r, ' ', l, ' ', w, ' ', ' '};
  fwrite(rights, 1, sizeof rights, stdout);
  fputs(path, stdout);
  putc('\n', stdout);
}

/* Reopens `fd` through /proc/self/fd with `flags`: the descriptor, or the negated errno. */
static int reopen(int fd, int flags) {
  char number[16];
  char *at = number + sizeof number;
  *--at = 0;
  do *--at = (char)('0' + fd % 10); while ((fd /= 10) != 0);
  const int opened = openat(proc_fds, at, flags | REOPEN);
  return opened < 0 ? -errno : opened;
}

/* Closes `fd` when the try opened one; its errno otherwise. */
static int tried(int fd) {
  if (fd < 0) return -fd;
  close(fd);
  return 0;
}

static int by_bytes(const void *a, const void *b) { return strcmp(*(char *const *)a, *(char *const *)b); }

static void extend_path(size_t length) {
  if (length + 1 <= path_capacity) return;
  while (path_capacity < length + 1) path_capacity = path_capacity ? path_capacity * 2 : 4096;
  path = realloc(path, path_capacity);
  if (!path) exit(1);
}

/* Tries the object opened as `fd` (or the negated errno of its open), writes its line, and scans
 * below it when it is a folder that could be listed. Closes `fd`. */
static void visit(int fd) {
  if (fd < 0) {
    const char failed = right(-fd, 0);
    line(failed, failed, failed);
    return;
  }
  struct stat status;
  if (fstat(fd, &status) != 0) {
    const char failed = right(errno, 0);
    line(failed, failed, failed);
    close(fd);
    return;
  }
  if (S_ISREG(status.st_mode)) {
    const char r = right(tried(reopen(fd, O_RDONLY)), 'r');
    const char w = right(tried(reopen(fd, O_WRONLY)), 'w');
    line(r, '.', w);
    close(fd);
    return;
  }
  if (!S_ISDIR(status.st_mode)) {
    line('.', '.', '.');
    close(fd);
    return;
  }
  /* The names are kept in one block, each with its zero byte, and sorted through pointers. */
  char *names = NULL;
  size_t names_used = 0, names_capacity = 0, count = 0;
  const int listing = reopen(fd, O_RDONLY | O_DIRECTORY);
  int list_error = listing < 0 ? -listing : 0;
  if (listing >= 0) {
    static char buffer[1 << 16];  /* emptied into `names` before any folder below is read */
    for (;;) {
      const long filled = syscall(SYS_getdents64, listing, buffer, sizeof buffer);
      if (filled <= 0) {
        if (filled < 0) list_error = errno;
        break;
      }
      for (long at = 0; at < filled;) {
        const struct linux_dirent64 *e = (const struct linux_dirent64 *)(buffer + at);
        at += e->d_reclen;
        const char *name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        const size_t size = strlen(name) + 1;
        if (names_used + size > names_capacity) {
          names_capacity = names_capacity ? names_capacity * 2 : 8192;
          while (names_used + size > names_capacity) names_capacity *= 2;
          names = realloc(names, names_capacity);
          if (!names) exit(1);
        }
        memcpy(names + names_used, name, size);
        names_used += size;
        ++count;
      }
    }
    close(listing);
  }
  const int written = openat(fd, ".", O_TMPFILE | O_WRONLY | O_EXCL | O_CLOEXEC, 0600);
  line(right(listing < 0 ? -listing : 0, 'r'), right(list_error, 'l'), right(tried(written < 0 ? -errno : written), 'w'));
  if (list_error == 0 && count > 0) {
    char **sorted = malloc(count * sizeof *sorted);
    if (!sorted) exit(1);
    for (size_t i = 0, at = 0; i < count; ++i, at += strlen(names + at) + 1) sorted[i] = names + at;
    qsort(sorted, count, sizeof *sorted, by_bytes);
    /* As the scan joins them: one '/' between the folder's path and a name, none added after a
     * path given that ends with '/'. */
    const size_t own = strlen(path);
    const size_t join = own > 0 && path[own - 1] == '/' ? own : own + 1;
    for (size_t i = 0; i < count; ++i) {
      const size_t size = strlen(sorted[i]);
      extend_path(join + size);
      path[own] = '/';
      memcpy(path + join, sorted[i], size + 1);
      const int child = openat(fd, sorted[i], O_PATH | O_NOFOLLOW | O_CLOEXEC);
      visit(child < 0 ? -errno : child);
    }
    path[own] = 0;
    free(sorted);
  }
  free(names);
  close(fd);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: scan_floor FOLDER\n");
    return 2;
  }
  static char out[1 << 16];
  setvbuf(stdout, out, _IOFBF, sizeof out);
  proc_fds = open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (proc_fds < 0) return 1;
  extend_path(strlen(argv[1]));
  strcpy(path, argv[1]);
  const int top = open(argv[1], O_PATH | O_CLOEXEC);
  visit(top < 0 ? -errno : top);
  return fflush(stdout) == 0 ? 0 : 1;
}
