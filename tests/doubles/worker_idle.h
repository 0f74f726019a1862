// Waiting for the layer's worker to finish what it was given, so that a test reads the live-object
// count only once nothing is still being released behind its back.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/posix/common/worker.h"

/// Waits until the layer's worker has run every work posted before the call to its end, what
/// each captured released, then joins it (a later post starts it again). False, with the worker
/// left running, when that has not happened within `deadline`: generous, since a loaded machine
/// may keep the worker from running for long, and only a worker that is stuck misses it.
inline bool WaitForWorkerIdle(std::chrono::seconds deadline = std::chrono::seconds(60)) {
  struct Marker {
    std::mutex mutex;
    std::condition_variable reached;
    bool done = false;
  };
  const auto marker = std::make_shared<Marker>();
  // Work runs in the order posted, and each work's captures are released before the next runs.
  platform_posix::PostToWorker([marker] {
    std::lock_guard lock(marker->mutex);
    marker->done = true;
    marker->reached.notify_all();
  });
  {
    std::unique_lock lock(marker->mutex);
    if (!marker->reached.wait_for(lock, deadline, [&] { return marker->done; })) return false;
  }
  platform_posix::StopWorker();
  return true;
}
