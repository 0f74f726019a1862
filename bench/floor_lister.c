/* The practical floor for the listing storage-probe does, to measure it against: one pass over
 * the folder with getdents64, each entry classified by its d_type (fstatat only for links and
 * unknown types, so no entry is opened), the two groups sorted by the bytes of their names, and
 * one write per line of "<folder>/<name>\n", subfolders first.
 * Built with -DSECOND_THREAD -pthread, it first starts a thread that only waits, as
 * storage-probe's main thread waits while its worker lists: the same work, in a process with
 * threads, which costs the kernel more for every write.
 * Built with -DBUFFERED, the same lines go out through a 64 KiB buffer instead, one write when
 * the next line would not fit and one at the end: the least a report that holds every line of
 * the listing (storage-probe --json) can cost, as it need not end a write at each line. The two
 * options combine.
 * Build: cc -O2 -o floor_lister floor_lister.c     Use: floor_lister FOLDER */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#ifdef SECOND_THREAD
#include <pthread.h>

static void *wait_forever(void *unused) {
  for (;;) pause();
  return unused;
}
#endif

struct linux_dirent64 {
  unsigned long long d_ino;
  long long d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

struct group {
  char **names;
  size_t count, capacity;
};

static void add(struct group *g, const char *name) {
  if (g->count == g->capacity) {
    g->capacity = g->capacity ? g->capacity * 2 : 1024;
    g->names = realloc(g->names, g->capacity * sizeof *g->names);
    if (!g->names) exit(1);
  }
  g->names[g->count++] = strdup(name);
}

static int by_bytes(const void *a, const void *b) { return strcmp(*(char *const *)a, *(char *const *)b); }

/* write(2) itself: the C library's write would also cost a process with threads two atomic
 * operations a call, which storage-probe does not pay either. */
static void write_out(const char *bytes, size_t size) {
  while (size > 0) {
    long done = syscall(SYS_write, 1, bytes, size);
    if (done < 0) exit(1);
    bytes += done;
    size -= (size_t)done;
  }
}

#ifdef BUFFERED
/* Every line fits: a folder path and a name are each far shorter than the buffer. */
static char out[1 << 16];
static size_t out_used;

static void flush_out(void) {
  write_out(out, out_used);
  out_used = 0;
}

static void write_all(const char *folder, size_t folder_len, struct group *g) {
  for (size_t i = 0; i < g->count; ++i) {
    size_t n = strlen(g->names[i]);
    size_t line_len = folder_len + n + 2;
    if (line_len > sizeof out) exit(1);
    if (out_used + line_len > sizeof out) flush_out();
    char *line = out + out_used;
    memcpy(line, folder, folder_len);
    line[folder_len] = '/';
    memcpy(line + folder_len + 1, g->names[i], n);
    line[folder_len + 1 + n] = '\n';
    out_used += line_len;
  }
}
#else
static void flush_out(void) {}

static void write_all(const char *folder, size_t folder_len, struct group *g) {
  char line[8192];
  if (folder_len + 1 + 256 + 1 > sizeof line) exit(1);
  memcpy(line, folder, folder_len);
  line[folder_len] = '/';
  for (size_t i = 0; i < g->count; ++i) {
    size_t n = strlen(g->names[i]);
    memcpy(line + folder_len + 1, g->names[i], n);
    line[folder_len + 1 + n] = '\n';
    write_out(line, folder_len + n + 2);
  }
}
#endif

int main(int argc, char **argv) {
  if (argc != 2) return 2;
#ifdef SECOND_THREAD
  pthread_t waiting;
  if (pthread_create(&waiting, NULL, wait_forever, NULL) != 0) return 1;
#endif
  int fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 1;
  struct group folders = {0}, files = {0};
  char buffer[1 << 16];
  for (;;) {
    long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (n < 0) return 1;
    if (n == 0) break;
    for (long at = 0; at < n;) {
      struct linux_dirent64 *e = (struct linux_dirent64 *)(buffer + at);
      at += e->d_reclen;
      const char *name = e->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      int is_dir = e->d_type == DT_DIR;
      if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
        struct stat st;
        is_dir = fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
      }
      add(is_dir ? &folders : &files, name);
    }
  }
  qsort(folders.names, folders.count, sizeof *folders.names, by_bytes);
  qsort(files.names, files.count, sizeof *files.names, by_bytes);
  size_t len = strlen(argv[1]);
  write_all(argv[1], len, &folders);
  write_all(argv[1], len, &files);
  flush_out();
  return 0;
}
