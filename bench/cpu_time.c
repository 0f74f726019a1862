/* Runs a command and writes what its run cost to a file: CPU time (user + system, in seconds to
 * the microsecond) and peak resident memory (KiB), as wait4(2) gives them for the child. GNU time
 * prints CPU time to the hundredth of a second only, too coarse for runs of a tenth of a second.
 * Being a small C program, its own resident memory is below that of any command it measures, so
 * the peak is the command's.
 * Build: cc -O2 -o cpu_time cpu_time.c     Use: cpu_time OUTPUT-FILE COMMAND [ARGUMENT]...
 * Exits with the command's status (1 when it was killed or could not be run). */
#define _GNU_SOURCE
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: cpu_time OUTPUT-FILE COMMAND [ARGUMENT]...\n");
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    execvp(argv[2], argv + 2);
    perror(argv[2]);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child) return 1;
  FILE *out = fopen(argv[1], "w");
  if (!out) return 1;
  const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  fprintf(out, "%.6f %ld\n", cpu, usage.ru_maxrss);
  if (fclose(out) != 0) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
