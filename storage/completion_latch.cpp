/*
 * Wraps one manual-reset kernel event: Set and Wait go straight to it, and Close nulls the handle
 * so that later closes, the destructor's included, do nothing.
 */
#include "storage/completion_latch.h"

CompletionLatch::CompletionLatch()
    : event_(CreateEventExW(nullptr, nullptr, CREATE_EVENT_MANUAL_RESET, EVENT_ALL_ACCESS)) {}

CompletionLatch::~CompletionLatch() { Close(); }

void CompletionLatch::Set() { SetEvent(event_); }

void CompletionLatch::Wait() { WaitForSingleObjectEx(event_, INFINITE, FALSE); }

void CompletionLatch::Close() {
  if (!event_) return;
  if (!CloseHandle(event_)) {
    RaiseException(static_cast<DWORD>(HRESULT_FROM_WIN32(GetLastError())), EXCEPTION_NONCONTINUABLE, 0, nullptr);
  }
  event_ = nullptr;
}
