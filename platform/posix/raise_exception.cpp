#include <errno.h>

#include <cstdio>
#include <cstdlib>

#include "platform/kernel.h"

void RaiseException(DWORD code, DWORD flags, DWORD, const std::uintptr_t*) {
  // No handler can exist on this host, so every platform exception ends the process, a
  // continuable one too. Standard output already holds every finished line.
  std::fprintf(stderr, "%s: unhandled %splatform exception 0x%08X\n", program_invocation_short_name,
               (flags & EXCEPTION_NONCONTINUABLE) ? "non-continuable " : "", static_cast<unsigned>(code));
  std::fflush(stderr);
  std::_Exit(1);
}
