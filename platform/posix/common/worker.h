// The layer's worker thread, on which asynchronous work and completion handlers run.
#pragma once

#include "platform/posix/common/layer_only.h"

#include <functional>

namespace platform_posix {

/// Queues `work` to run on the worker thread, starting the thread if none runs. Work runs in
/// queue order, never on the caller's thread. Throws std::bad_alloc when the work cannot be
/// queued. A thread that cannot be started, or memory exhausted while work runs, ends the process
/// with one line on standard error.
void PostToWorker(std::function<void()> work);

/// Runs all queued work to its end and joins the worker thread. Later posts start a new thread.
/// Called by the last RoUninitialize and at the process's orderly end; never from the worker.
void StopWorker();

}  // namespace platform_posix
