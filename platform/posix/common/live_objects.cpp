/*
 * Keeps one process-wide atomic count of live layer objects. A decrement from zero stops the
 * process.
 */
#include "platform/posix/common/live_objects.h"

#include <atomic>

#include "platform/invariant.h"
#include "platform/posix/common/live_object.h"

namespace {
std::atomic<std::size_t> live_objects{0};
}

namespace platform_posix {
void CountObjectBorn() { live_objects.fetch_add(1, std::memory_order_relaxed); }
void CountObjectGone() {
  // fetch_sub returns the value before subtracting, so before is 0 exactly when nothing was
  // counted live.
  const std::size_t before = live_objects.fetch_sub(1, std::memory_order_relaxed);
  CHECK_INVARIANT(before > 0);  // an object counted gone twice, or never counted born
}
}  // namespace platform_posix

std::size_t LiveObjectCount() { return live_objects.load(std::memory_order_relaxed); }
