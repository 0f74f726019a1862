// A one-shot latch that a completion handler sets and a waiting operation blocks on.
#pragma once

#include "platform/kernel.h"

/// A manual-reset event for one wait on one asynchronous operation: unset when made, set once by
/// the operation's handler, closed when it leaves scope. A set before the wait is not missed.
class CompletionLatch {
 public:
  /// Makes the event; IsValid() tells whether that worked.
  CompletionLatch();
  /// Closes the event (see Close).
  ~CompletionLatch();
  CompletionLatch(const CompletionLatch&) = delete;
  CompletionLatch& operator=(const CompletionLatch&) = delete;

  /// True when the event exists and can be waited on.
  bool IsValid() const { return event_ != nullptr; }
  /// Sets the latch. Called by the handler, on any thread.
  void Set();
  /// Blocks, with no time-out, until the latch is set.
  void Wait();
  /// Closes the event once. A close the platform refuses raises the non-continuable platform
  /// exception with the converted last error, which ends the process.
  void Close();

 private:
  HANDLE event_;
};
