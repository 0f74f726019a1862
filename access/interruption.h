// Ending a long run at the next step when asked to stop, with its output whole.
#pragma once

namespace engine {

/// While alive, catches SIGINT and SIGTERM, whatever disposition they were inherited with (a
/// background job starts with SIGINT ignored), so that a run asked to stop can end its output
/// whole first. One at a time in a process.
class InterruptionWatch {
 public:
  InterruptionWatch();
  /// Puts back the dispositions found, when no signal came.
  ~InterruptionWatch();
  InterruptionWatch(const InterruptionWatch&) = delete;
  InterruptionWatch& operator=(const InterruptionWatch&) = delete;

  /// Whether SIGINT or SIGTERM came since the watch began.
  bool Interrupted() const;

  /// When a signal came: restores its default action and raises it again, so that the caller
  /// sees death by that signal (a shell shows 130 or 143). Call once the output is whole; returns
  /// only when no signal came.
  void EndByTheSignal();
};

}  // namespace engine
