// A writer of the test that waits in open(2) on a FIFO: the witness that nothing opened the FIFO's
// reading end (which would let it go).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>

/// A thread that opens a FIFO for writing, and so waits in open(2) until a reader opens it. On
/// destruction it is let go (by such a reader) and joined.
class WaitingWriter {
 public:
  /// Starts the writer and waits, up to 10 s, until it is asleep in open(2).
  explicit WaitingWriter(std::string fifo);
  ~WaitingWriter();
  WaitingWriter(const WaitingWriter&) = delete;
  WaitingWriter& operator=(const WaitingWriter&) = delete;

  /// True when the writer came to wait in open(2).
  bool blocked() const { return blocked_; }
  /// True when the writer is still waiting, some time after anything that could have let it go.
  bool StillWaiting() const;

 private:
  void Write();

  const std::string fifo_;
  std::atomic<pid_t> tid_{0};
  std::atomic<bool> opened_{false};
  bool blocked_ = false;
  std::thread thread_;  // last: it starts once every member it uses is made
};
