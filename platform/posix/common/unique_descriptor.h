// The one owner of a host file descriptor inside the layer.
#pragma once

#include "platform/posix/common/layer_only.h"

#include <unistd.h>

namespace platform_posix {

/// Owns one descriptor (or none, when negative) and closes it when it goes or is replaced, so
/// that no path out of a function can leak it. Neither copied nor moved: a shared owner is a
/// std::shared_ptr to one.
class UniqueDescriptor {
 public:
  explicit UniqueDescriptor(int fd) : fd_(fd) {}
  UniqueDescriptor(const UniqueDescriptor&) = delete;
  UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;
  ~UniqueDescriptor() { Reset(-1); }

  /// The descriptor, negative for none.
  int get() const { return fd_; }
  /// Closes the descriptor held, if any, and holds `fd` instead.
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

}  // namespace platform_posix
