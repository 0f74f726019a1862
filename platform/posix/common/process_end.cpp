/*
 * EndProcess writes one stderr line and exits by _Exit with the status last stored by
 * SetEndStatus. EndProcessForClosedPipe resets SIGPIPE to its default, unblocks it on this thread
 * and raises it.
 */
#include "platform/posix/common/process_end.h"

#include <errno.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "access/errors.h"

namespace platform_posix {

const char* ProgramName() { return program_invocation_short_name; }

bool IsProcessShortage(int error) { return engine::IsProcessShortage(error); }

namespace {
// Starts at 1, so an end before any SetEndStatus call exits with a nonzero status.
std::atomic<int> end_status{1};
}  // namespace

void SetEndStatus(int status) { end_status.store(status); }

const char* ErrorDescription(int error) { return engine::ErrorDescription(error).data(); }

void EndProcess(const char* what, int error) {
  if (error != 0) {
    std::fprintf(stderr, "%s: %s: %s\n", ProgramName(), what, ErrorDescription(error));
  } else {
    std::fprintf(stderr, "%s: %s\n", ProgramName(), what);
  }
  std::fflush(stderr);
  std::_Exit(end_status.load());
}

void EndProcessForClosedPipe() {
  signal(SIGPIPE, SIG_DFL);
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_UNBLOCK, &pipe_only, nullptr);
  raise(SIGPIPE);
  // 128 + SIGPIPE is the status shells report for death by that signal.
  std::_Exit(128 + SIGPIPE);  // not reached unless the signal could not be delivered
}

}  // namespace platform_posix
