// The reference-counted base of the program's completion handler objects, and the one wait
// procedure that every waiting operation uses.
#pragma once

#include <atomic>
#include <new>

#include "platform/com_ptr.h"
#include "platform/foundation.h"
#include "storage/completion_latch.h"

/// Implements IUnknown for a handler of one interface: the count starts at 1 (the maker's
/// reference) and changes atomically; QueryInterface answers IUnknown and `Interface` only.
template <class Interface>
class CompletionHandler : public Interface {
 public:
  CompletionHandler(const CompletionHandler&) = delete;
  CompletionHandler& operator=(const CompletionHandler&) = delete;

  HRESULT QueryInterface(REFIID id, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (id != IUnknown::iid && id != Interface::iid) return E_NOINTERFACE;
    *out = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(refs_.fetch_add(1, std::memory_order_relaxed) + 1); }
  ULONG Release() override {
    const INT32 left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

 protected:
  CompletionHandler() = default;
  virtual ~CompletionHandler() = default;

 private:
  std::atomic<INT32> refs_{1};
};

/// Makes a handler, holding the maker's reference. Throws std::bad_alloc when memory is
/// exhausted: a handler that cannot be made must not pass for a location that cannot be reached.
template <class Handler, class... Captures>
ComPtr<Handler> MakeCompletionHandler(Captures... captures) {
  ComPtr<Handler> handler;
  handler.Attach(new Handler(captures...));
  return handler;
}

/// Registers `handler` on `operation` and blocks until the handler has set `latch`. When the
/// latch, the operation or the handler is missing, or the registration is refused, returns at
/// once: no handler was registered, so nothing will set the latch or reach the caller's frame.
template <class TResult>
void RegisterAndWait(IAsyncOperation<TResult>* operation, IAsyncOperationCompletedHandler<TResult>* handler,
                     CompletionLatch& latch) {
  if (!latch.IsValid() || !operation || !handler) return;
  if (FAILED(operation->put_Completed(handler))) return;
  latch.Wait();
}
