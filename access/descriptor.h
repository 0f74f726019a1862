// The one owner of a descriptor the engine opens.
#pragma once

#include <cerrno>

#include "access/host_calls.h"

namespace engine {

/// Owns one descriptor opened through `calls` (or none, when negative: then it holds the
/// negated errno of the open that failed) and closes it through the same calls when it goes or
/// is replaced. Neither copied nor moved.
class Descriptor {
 public:
  Descriptor(HostCalls& calls, int fd) : calls_(calls), fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(-1); }

  /// The descriptor, or the negated errno of the open that failed.
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  /// The errno of the open that failed; 0 when a descriptor is held.
  int error() const { return fd_ < 0 ? -fd_ : 0; }
  /// Gives up the descriptor held, which the caller now owns; holds none after.
  void Release() { fd_ = -EBADF; }
  /// Closes the descriptor held, if any, and holds `fd` instead.
  void Reset(int fd) {
    if (fd_ >= 0) calls_.Close(fd_);
    fd_ = fd;
  }

 private:
  HostCalls& calls_;
  int fd_;
};

}  // namespace engine
