/*
 * Implements unnamed events and the thread's last error. Each EventObject is shared between the
 * process-wide handle table and any thread inside SetEvent or a wait, so closing a handle during a
 * wait only removes the table's share. Handles are table keys that start at 4 and grow by 4. Find
 * copies the shared_ptr under the table's lock, which is released before the event's own mutex is
 * taken.
 */
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/kernel.h"
#include "platform/posix/common/live_object.h"

namespace {

struct EventObject {
  std::mutex mutex;
  std::condition_variable changed;
  bool manual_reset = false;
  bool set = false;
  platform_posix::LiveObject live;
};

// Handles are numbers that are never reused, so a stale handle can never reach a newer event.
struct HandleTable {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, std::shared_ptr<EventObject>> events;
  std::uintptr_t next = 4;
};

HandleTable& Table() {
  static HandleTable table;
  return table;
}

// Per thread, so one thread's failure never shows in another thread's GetLastError.
thread_local DWORD last_error = ERROR_SUCCESS;

std::shared_ptr<EventObject> Find(HANDLE handle) {
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto it = table.events.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == table.events.end()) return nullptr;
  return it->second;
}

}  // namespace

DWORD GetLastError() { return last_error; }
void SetLastError(DWORD error) { last_error = error; }

HANDLE CreateEventExW(SECURITY_ATTRIBUTES*, LPCWSTR name, DWORD flags, DWORD) {
  if (name) {  // named events are shared between processes, which this layer does not offer
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto event = std::make_shared<EventObject>();
  event->manual_reset = (flags & CREATE_EVENT_MANUAL_RESET) != 0;
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  const std::uintptr_t id = table.next;
  table.next += 4;
  table.events.emplace(id, std::move(event));
  return reinterpret_cast<HANDLE>(id);
}

BOOL SetEvent(HANDLE handle) {
  std::shared_ptr<EventObject> event = Find(handle);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard lock(event->mutex);
    event->set = true;
  }
  // Notified after unlocking; every woken waiter rechecks `set`, and for an auto-reset event the
  // first to take the mutex clears it, sending the others back to waiting.
  event->changed.notify_all();
  return TRUE;
}

DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL) {
  std::shared_ptr<EventObject> event = Find(handle);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  std::unique_lock lock(event->mutex);
  const auto is_set = [&] { return event->set; };
  if (milliseconds == INFINITE) {
    event->changed.wait(lock, is_set);
  } else if (!event->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), is_set)) {
    return WAIT_TIMEOUT;
  }
  if (!event->manual_reset) event->set = false;
  return WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<EventObject> closed;  // freed outside the table's lock
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto it = table.events.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == table.events.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  closed = std::move(it->second);
  table.events.erase(it);
  return TRUE;
}
