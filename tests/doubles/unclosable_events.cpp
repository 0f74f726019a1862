// Kernel events whose close the platform always refuses, linked in place of the layer's events
// (with the last error they set), so that a test can see what a caller does when a close fails.
// Each event is a flag of its own; a refused close leaves it as it was.
#include <condition_variable>
#include <mutex>

#include "platform/kernel.h"

namespace {

struct Event {
  std::mutex mutex;
  std::condition_variable changed;
  bool set = false;
};

thread_local DWORD last_error = ERROR_SUCCESS;

}  // namespace

DWORD GetLastError() { return last_error; }
void SetLastError(DWORD error) { last_error = error; }

HANDLE CreateEventExW(SECURITY_ATTRIBUTES*, LPCWSTR, DWORD, DWORD) { return new Event(); }

BOOL SetEvent(HANDLE handle) {
  auto* event = static_cast<Event*>(handle);
  {
    std::lock_guard lock(event->mutex);
    event->set = true;
  }
  event->changed.notify_all();
  return TRUE;
}

DWORD WaitForSingleObjectEx(HANDLE handle, DWORD, BOOL) {
  auto* event = static_cast<Event*>(handle);
  std::unique_lock lock(event->mutex);
  event->changed.wait(lock, [event] { return event->set; });
  return WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE) {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
