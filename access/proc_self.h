// Reopening an open object through the kernel's /proc/self/fd.
#pragma once

#include <string>

#include "access/host_calls.h"

namespace engine {

/// True when /proc/self/fd is the kernel's own: only then does /proc/self/fd/N reopen the very
/// object open at N. A folder mounted or bound over /proc (a sandbox can put anything there)
/// could lead a reopen to a FIFO or a device instead. Throws ProcessShortage for a shortage met
/// on the way: it says nothing about /proc.
bool ProcIsTheKernels(HostCalls& calls);

/// "/proc/self/fd/N" for descriptor `fd`.
std::string SelfPath(int fd);

}  // namespace engine
