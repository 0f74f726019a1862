#include <cstdio>

#include "platform/kernel.h"
#include "platform/posix/process_end.h"

void RaiseException(DWORD code, DWORD flags, DWORD, const std::uintptr_t*) {
  // No handler can exist on this host, so every platform exception ends the process, a
  // continuable one too. Standard output already holds every finished line.
  char what[80];
  std::snprintf(what, sizeof what, "unhandled %splatform exception 0x%08X",
                (flags & EXCEPTION_NONCONTINUABLE) ? "non-continuable " : "", static_cast<unsigned>(code));
  platform_posix::EndProcess(what, 0);
}
