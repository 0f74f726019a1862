/*
 * Tests AsyncOperation's handler rules on the real worker thread: where and how often the handler
 * runs, the refusal of a second registration, the Error path, and the reference the operation
 * keeps on the handler through Invoke. Gate holds the work on the worker until the test opens it,
 * so a handler can be registered while the status is still Started. RecordingHandler captures
 * thread, status, result and its reference count inside Invoke and fulfils a promise the test
 * waits on. TearDown checks that every counted object is gone.
 */
#include "platform/posix/runtime/async_operation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

#include "platform/posix/common/live_objects.h"
#include "platform/posix/common/worker.h"

namespace {

using platform_posix::AsyncOperation;
using platform_posix::AsyncOutcome;

struct ITestValue : IUnknown {
  static constexpr IID iid{0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
};
class TestValue final : public platform_posix::RuntimeObject<ITestValue> {};

using Operation = IAsyncOperation<ITestValue*>;

// Records how and where it was invoked; its count tells whether the layer still holds it.
class RecordingHandler final : public platform_posix::RuntimeObject<IAsyncOperationCompletedHandler<ITestValue*>> {
 public:
  HRESULT Invoke(Operation* operation, AsyncStatus status) override {
    invocations.fetch_add(1);
    thread = std::this_thread::get_id();
    seen_status = status;
    result.Reset();
    // GetResults adds a reference that `result` takes over; the Reset before it drops any earlier
    // one.
    operation->GetResults(result.GetAddressOf());
    // AddRef then Release reads the current count without changing it.
    AddRef();
    refs_during_invoke = Release();
    // A promise can be fulfilled only once, so a second Invoke would throw std::future_error.
    invoked.set_value();
    return S_OK;
  }
  std::atomic<int> invocations{0};
  std::thread::id thread;
  AsyncStatus seen_status = AsyncStatus::Started;
  ComPtr<ITestValue> result;
  ULONG refs_during_invoke = 0;
  std::promise<void> invoked;
};

// Work that waits for the test's word before it finishes.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  std::thread::id worker;
  void Open() {
    std::lock_guard lock(mutex);
    open = true;
    opened.notify_all();
  }
  void Pass() {
    std::unique_lock lock(mutex);
    // Recorded so the test can check that the handler ran on this same worker thread.
    worker = std::this_thread::get_id();
    opened.wait(lock, [this] { return open; });
  }
};

class AsyncOperationTest : public testing::Test {
 protected:
  void TearDown() override {
    platform_posix::StopWorker();
    // Every test must leave the live count where it found it: each handler reference the layer
    // counted has been dropped.
    EXPECT_EQ(LiveObjectCount(), live_before_);
  }
  // Read when the fixture is built, before the test body creates anything.
  std::size_t live_before_ = LiveObjectCount();
};

TEST_F(AsyncOperationTest, HandlerRunsOnceOnTheWorkerWhenTheWorkFinishesLater) {
  Gate gate;
  ComPtr<Operation> operation;
  ASSERT_EQ(AsyncOperation<ITestValue*>::Start(
                [&gate] {
                  gate.Pass();
                  return AsyncOutcome<ITestValue*>::Success(new TestValue());
                },
                operation.GetAddressOf()),
            S_OK);
  ComPtr<RecordingHandler> handler;
  handler.Attach(new RecordingHandler());
  auto invoked = handler->invoked.get_future();
  ASSERT_EQ(operation->put_Completed(handler.Get()), S_OK);
  // The gate is still closed, so registration alone must not have run the handler.
  EXPECT_EQ(handler->invocations.load(), 0);
  gate.Open();
  invoked.wait();
  // The promise is set inside Invoke, before the layer drops its reference, so the worker is
  // stopped before anything is checked.
  platform_posix::StopWorker();
  EXPECT_EQ(handler->invocations.load(), 1);
  EXPECT_NE(handler->thread, std::this_thread::get_id());
  EXPECT_EQ(handler->thread, gate.worker);
  EXPECT_EQ(handler->seen_status, AsyncStatus::Completed);
  EXPECT_TRUE(handler->result);
  EXPECT_GE(handler->refs_during_invoke, 2u);  // ours and the layer's
}

TEST_F(AsyncOperationTest, HandlerRegisteredAfterTheEndRunsOnTheRegisteringThreadBeforeReturning) {
  ComPtr<Operation> operation;
  AsyncOperation<ITestValue*>::Start([] { return AsyncOutcome<ITestValue*>::Success(new TestValue()); },
                                     operation.GetAddressOf());
  AsyncStatus status = AsyncStatus::Started;
  // Spins until the work has ended, so the registration below comes after it.
  while (status == AsyncStatus::Started) {
    operation->get_Status(&status);
    std::this_thread::yield();
  }
  ComPtr<RecordingHandler> handler;
  handler.Attach(new RecordingHandler());
  ASSERT_EQ(operation->put_Completed(handler.Get()), S_OK);
  EXPECT_EQ(handler->invocations.load(), 1);
  EXPECT_EQ(handler->thread, std::this_thread::get_id());
  EXPECT_EQ(handler->refs_during_invoke, 2u);

  // A second registration is refused and invokes nothing.
  ComPtr<RecordingHandler> second;
  second.Attach(new RecordingHandler());
  EXPECT_EQ(operation->put_Completed(second.Get()), E_ILLEGAL_DELEGATE_ASSIGNMENT);
  // Even the handler already registered and run is refused: registration is allowed once per
  // operation, fired or not.
  EXPECT_EQ(operation->put_Completed(handler.Get()), E_ILLEGAL_DELEGATE_ASSIGNMENT);
  EXPECT_EQ(second->invocations.load(), 0);
  EXPECT_EQ(handler->invocations.load(), 1);
}

TEST_F(AsyncOperationTest, FailedWorkEndsInErrorAndGetResultsLeavesTheSlotAlone) {
  Gate gate;
  ComPtr<Operation> operation;
  AsyncOperation<ITestValue*>::Start(
      [&gate] {
        gate.Pass();
        return AsyncOutcome<ITestValue*>::Failure(E_ACCESSDENIED);
      },
      operation.GetAddressOf());
  // A non-null value that is only compared, never dereferenced, to show that a refused GetResults
  // writes nothing.
  ITestValue* sentinel = reinterpret_cast<ITestValue*>(0x1234);
  ITestValue* slot = sentinel;
  EXPECT_EQ(operation->GetResults(&slot), E_ILLEGAL_METHOD_CALL);  // still running
  EXPECT_EQ(slot, sentinel);

  ComPtr<RecordingHandler> handler;
  handler.Attach(new RecordingHandler());
  auto invoked = handler->invoked.get_future();
  operation->put_Completed(handler.Get());
  gate.Open();
  invoked.wait();
  EXPECT_EQ(handler->seen_status, AsyncStatus::Error);
  // After an Error ending GetResults still refuses, since only Completed yields results.
  EXPECT_EQ(operation->GetResults(&slot), E_ILLEGAL_METHOD_CALL);
  EXPECT_EQ(slot, sentinel);
  HRESULT code = S_OK;
  operation->get_ErrorCode(&code);
  EXPECT_EQ(code, E_ACCESSDENIED);
}

TEST_F(AsyncOperationTest, LayerKeepsTheHandlerAliveUntilInvokeHasReturned) {
  Gate gate;
  ComPtr<Operation> operation;
  AsyncOperation<ITestValue*>::Start(
      [&gate] {
        gate.Pass();
        return AsyncOutcome<ITestValue*>::Success(new TestValue());
      },
      operation.GetAddressOf());
  auto* handler = new RecordingHandler();  // our one reference, given up below
  auto invoked = handler->invoked.get_future();
  operation->put_Completed(handler);
  EXPECT_EQ(handler->Release(), 1u);  // the layer's reference is all that is left
  // The posted lambda holds its own copy of `self`, which keeps the operation alive after the
  // test's reference is gone.
  operation.Reset();                  // and the operation lives on through its work
  gate.Open();
  invoked.wait();  // Invoke ran on a live object; ASan would report a use after free otherwise
  platform_posix::StopWorker();
}

}  // namespace
