#include "platform/posix/common/worker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/invariant.h"
#include "platform/posix/common/process_end.h"

namespace platform_posix {
namespace {

// One thread serves every operation: the program has at most one outstanding at a time, and a
// single queue keeps completions in the order their work was posted.
class Worker {
 public:
  ~Worker() { Stop(); }  // the process's orderly end joins the thread

  void Post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    if (!thread_.joinable()) {
      stopping_ = false;
      try {
        thread_ = std::thread([this] { Run(); });
      } catch (const std::system_error& e) {
        // No operation can run without its thread; reporting that as the operation's failure
        // would show a reachable location as unreachable.
        EndProcess("cannot start a thread", e.code().value());
      }
    }
    ready_.notify_one();
  }

  void Stop() {
    std::thread finished;
    {
      std::lock_guard lock(mutex_);
      if (!thread_.joinable()) return;
      CHECK_INVARIANT(thread_.get_id() != std::this_thread::get_id());  // it would join itself
      stopping_ = true;
      finished = std::move(thread_);
    }
    ready_.notify_one();
    finished.join();
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to run
      std::function<void()> work = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      try {
        work();
      } catch (const std::bad_alloc&) {
        EndProcess("out of memory", 0);  // no caller on this thread to hand it to
      }
      work = nullptr;  // release what the work captured before taking the lock again
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  std::thread thread_;
  bool stopping_ = false;
};

Worker& TheWorker() {
  static Worker worker;
  return worker;
}

}  // namespace

void PostToWorker(std::function<void()> work) { TheWorker().Post(std::move(work)); }
void StopWorker() { TheWorker().Stop(); }

}  // namespace platform_posix
