/*
 * Records SIGINT or SIGTERM in one shared flag while a watch lives. A run polls Interrupted
 * between steps, finishes its output, then calls EndByTheSignal to die by that signal.
 */
#include "access/interruption.h"

#include <signal.h>

namespace engine {
namespace {

volatile sig_atomic_t caught = 0;  // the signal that came; 0 for none
struct sigaction found_int, found_term;

void Catch(int signal) { caught = signal; }

}  // namespace

InterruptionWatch::InterruptionWatch() {
  // Cleared so that a signal caught under an earlier watch does not count here.
  caught = 0;
  struct sigaction catching {};
  catching.sa_handler = Catch;
  catching.sa_flags = SA_RESTART;  // a write under way goes on: the output must end whole
  sigemptyset(&catching.sa_mask);
  sigaction(SIGINT, &catching, &found_int);
  sigaction(SIGTERM, &catching, &found_term);
}

InterruptionWatch::~InterruptionWatch() {
  sigaction(SIGINT, &found_int, nullptr);
  sigaction(SIGTERM, &found_term, nullptr);
}

bool InterruptionWatch::Interrupted() const { return caught != 0; }

void InterruptionWatch::EndByTheSignal() {
  const int signal = caught;
  if (signal == 0) return;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  // Unblocks the signal in case the mask blocks it, so raise delivers it at once.
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

}  // namespace engine
