/*
 * Reports a broken invariant as one flushed stderr line, naming the program, file, line and
 * condition, then aborts.
 */
#include "platform/invariant.h"

#include <cstdio>
#include <cstdlib>

#include "platform/posix/common/process_end.h"

void BreakInvariant(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s: invariant broken at %s:%d: %s\n", platform_posix::ProgramName(), file, line, condition);
  std::fflush(stderr);
  std::abort();
}
