/*
 * Holds a thread asleep in open(2) for writing on a FIFO. That open returns only once a reader
 * opens the other end. The constructor spins until Write has published its thread id. It then
 * polls /proc, up to 10 s, for that thread sleeping in openat. The destructor releases the thread
 * with a non-blocking reader and joins it.
 */
#include "tests/doubles/waiting_writer.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>

#include "tests/doubles/scratch_dir.h"

namespace {

// True while thread `tid` of this process is asleep inside open(2).
bool BlockedInOpen(pid_t tid) {
  const std::string call = ScratchDir::ReadFile("/proc/self/task/" + std::to_string(tid) + "/syscall");
  const std::string state = ScratchDir::ReadFile("/proc/self/task/" + std::to_string(tid) + "/stat");
  // The state letter follows the last ')', because the command name inside the parentheses may
  // itself hold ')'. For "42 (a) b) S …", the comparison starts at the second ')'.
  const std::size_t end = state.rfind(')');
  return call.rfind(std::to_string(SYS_openat) + " ", 0) == 0 && end != std::string::npos &&
         state.compare(end, 4, ") S ") == 0;
}

}  // namespace

WaitingWriter::WaitingWriter(std::string fifo) : fifo_(std::move(fifo)), thread_([this] { Write(); }) {
  while (tid_ == 0) std::this_thread::yield();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!BlockedInOpen(tid_) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // This is false when the writer never reached open within the deadline.
  blocked_ = BlockedInOpen(tid_);
}

WaitingWriter::~WaitingWriter() {
  // O_NONBLOCK keeps this open from waiting when no writer is waiting.
  const int reader = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  thread_.join();
  if (reader >= 0) close(reader);
}

bool WaitingWriter::StillWaiting() const {
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // time for a woken writer to return
  // opened_ also catches a writer that was woken and has already left open.
  return !opened_ && BlockedInOpen(tid_);
}

void WaitingWriter::Write() {
  tid_ = static_cast<pid_t>(syscall(SYS_gettid));
  const int fd = open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);  // waits for a reader
  opened_ = true;
  if (fd >= 0) close(fd);
}
