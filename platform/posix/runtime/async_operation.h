// The layer's asynchronous operation: work on the worker thread, one completion handler.
#pragma once

#include "platform/posix/common/layer_only.h"

#include <functional>
#include <mutex>
#include <new>
#include <utility>

#include "platform/com_ptr.h"
#include "platform/foundation.h"
#include "platform/posix/common/runtime_object.h"
#include "platform/posix/common/worker.h"

namespace platform_posix {

/// What the work of an operation yields: a result with one reference (status Completed), or a
/// failure code (status Error).
template <class TResult>
struct AsyncOutcome {
  TResult result = nullptr;
  HRESULT error = S_OK;

  static AsyncOutcome Success(TResult result) { return {result, S_OK}; }
  static AsyncOutcome Failure(HRESULT error) { return {nullptr, error}; }
};

/// An IAsyncOperation whose work runs on the worker thread. The handler runs exactly once: on the
/// worker right after the work, or on the registering thread when the work finished first. The
/// operation holds its own reference to the handler until Invoke has returned.
template <class TResult>
class AsyncOperation final : public RuntimeObject<IAsyncOperation<TResult>> {
 public:
  using Work = std::function<AsyncOutcome<TResult>()>;
  using Handler = IAsyncOperationCompletedHandler<TResult>;

  /// Starts `work` and hands out the operation with one reference in `*operation`. Throws
  /// std::bad_alloc (with a null `*operation`) when memory is exhausted; a worker thread that
  /// cannot be started ends the process (PostToWorker).
  static HRESULT Start(Work work, IAsyncOperation<TResult>** operation) {
    *operation = nullptr;
    ComPtr<AsyncOperation> self;
    self.Attach(new AsyncOperation());
    PostToWorker([self, work = std::move(work)] { self->Finish(work()); });
    *operation = self.Detach();
    return S_OK;
  }

  HRESULT put_Completed(Handler* handler) override {
    if (!handler) return E_POINTER;
    ComPtr<Handler> ready;
    {
      std::lock_guard lock(mutex_);
      if (handler_registered_) return E_ILLEGAL_DELEGATE_ASSIGNMENT;
      handler_registered_ = true;
      handler_ = ComPtr<Handler>(handler);
      CountObjectBorn();
      if (status_ != AsyncStatus::Started) ready = std::move(handler_);
    }
    if (ready) InvokeAndDrop(std::move(ready), StatusNow());
    return S_OK;
  }

  HRESULT get_Status(AsyncStatus* status) override {
    if (!status) return E_POINTER;
    *status = StatusNow();
    return S_OK;
  }

  HRESULT get_ErrorCode(HRESULT* code) override {
    if (!code) return E_POINTER;
    std::lock_guard lock(mutex_);
    *code = error_;
    return S_OK;
  }

  HRESULT GetResults(TResult* results) override {
    if (!results) return E_POINTER;
    std::lock_guard lock(mutex_);
    if (status_ != AsyncStatus::Completed) return E_ILLEGAL_METHOD_CALL;
    if (result_) result_->AddRef();
    *results = result_.Get();
    return S_OK;
  }

 private:
  AsyncOperation() = default;
  ~AsyncOperation() override {
    if (handler_) CountObjectGone();
  }

  void Finish(AsyncOutcome<TResult> outcome) {
    ComPtr<Handler> ready;
    AsyncStatus status;
    {
      std::lock_guard lock(mutex_);
      result_.Attach(outcome.result);
      error_ = outcome.error;
      status_ = FAILED(outcome.error) ? AsyncStatus::Error : AsyncStatus::Completed;
      status = status_;
      ready = std::move(handler_);
    }
    if (ready) InvokeAndDrop(std::move(ready), status);
  }

  // Runs the handler, then drops the layer's reference to it.
  void InvokeAndDrop(ComPtr<Handler> handler, AsyncStatus status) {
    handler->Invoke(this, status);
    handler.Reset();
    CountObjectGone();
  }

  AsyncStatus StatusNow() {
    std::lock_guard lock(mutex_);
    return status_;
  }

  using Result = ComPtr<std::remove_pointer_t<TResult>>;
  std::mutex mutex_;
  AsyncStatus status_ = AsyncStatus::Started;
  HRESULT error_ = S_OK;
  Result result_;
  ComPtr<Handler> handler_;  // held from registration until Invoke has returned
  bool handler_registered_ = false;
};

}  // namespace platform_posix
