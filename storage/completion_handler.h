// The reference-counted base of the program's completion handler objects, and the one wait
// procedure that every waiting operation uses.
#pragma once

#include <atomic>

#include "platform/com_ptr.h"
#include "platform/foundation.h"
#include "platform/implements.h"
#include "storage/completion_latch.h"

/// The base of the program's completion handler objects: identity over IUnknown and the
/// handler's one interface, an atomic count starting at 1 (the maker's reference), and the
/// check that the handler runs once only.
template <class Interface>
class CompletionHandler : public Implements<Interface> {
 protected:
  /// Called first by Invoke: a second invocation would set a latch whose frame may be gone.
  void MarkInvoked() { CHECK_INVARIANT(!invoked_.exchange(true)); }

 private:
  std::atomic<bool> invoked_{false};
};

/// Makes a handler, holding the maker's reference. Throws std::bad_alloc when memory is
/// exhausted: a handler that cannot be made must not pass for a location that cannot be reached.
template <class Handler, class... Captures>
ComPtr<Handler> MakeCompletionHandler(Captures... captures) {
  ComPtr<Handler> handler;
  handler.Attach(new Handler(captures...));
  return handler;
}

/// Registers `handler` on `operation` and blocks until the handler has set `latch`; returns S_OK
/// then. When the latch, the operation or the handler is missing, or the registration is
/// refused, returns at once with why: no handler was registered, so nothing will set the latch
/// or reach the caller's frame.
template <class TResult>
HRESULT RegisterAndWait(IAsyncOperation<TResult>* operation, IAsyncOperationCompletedHandler<TResult>* handler,
                        CompletionLatch& latch) {
  if (!operation || !handler) return E_POINTER;
  if (!latch.IsValid()) return E_HANDLE;
  if (const HRESULT hr = operation->put_Completed(handler); FAILED(hr)) return hr;
  latch.Wait();
  return S_OK;
}
