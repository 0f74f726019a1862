/*
 * Checks the latch's set-before-wait order and idempotent close, the handler's interface identity,
 * reference counts and single invocation, and that thousands of real folder lookups leave no live
 * object or extra thread behind.
 */
#include "storage/completion_latch.h"

#include <dirent.h>

#include <gtest/gtest.h>

#include <thread>

#include "platform/posix/common/live_objects.h"
#include "storage/folder_lookup_handler.h"
#include "storage/folder_resolution.h"
#include "tests/doubles/runtime_scope.h"
#include "tests/doubles/scratch_dir.h"

namespace {

// Counts one thread per entry of the process's task folder, skipping the "." and ".." entries; 0
// when the folder cannot be opened.
int ThreadCount() {
  int threads = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(dir)) threads += entry->d_name[0] != '.';
    closedir(dir);
  }
  return threads;
}

TEST(CompletionLatch, ASetBeforeTheWaitIsNotMissed) {
  CompletionLatch latch;
  ASSERT_TRUE(latch.IsValid());
  latch.Set();
  latch.Wait();  // returns at once
  latch.Close();
  EXPECT_FALSE(latch.IsValid());
  latch.Close();  // closing twice does nothing
}

TEST(CompletionHandler, AnswersForIUnknownAndItsOwnInterfaceOnly) {
  CompletionLatch latch;
  StorageFolderRef slot;
  ComPtr<FolderLookupHandler> handler = MakeCompletionHandler<FolderLookupHandler>(&latch, &slot);
  ASSERT_TRUE(handler);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(handler->QueryInterface(IStorageFolder::iid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(handler->QueryInterface(IAsyncOperationCompletedHandler<IVectorView<IStorageFolder*>*>::iid, &out),
            E_NOINTERFACE);
  EXPECT_EQ(handler->AddRef(), 2u);  // the count is unchanged by the refusals
  handler->Release();
  EXPECT_EQ(handler->QueryInterface(IUnknown::iid, &out), S_OK);
  EXPECT_EQ(out, static_cast<IAsyncOperationCompletedHandler<IStorageFolder*>*>(handler.Get()));
  EXPECT_EQ(handler->QueryInterface(IAsyncOperationCompletedHandler<IStorageFolder*>::iid, &out), S_OK);
  // Each successful QueryInterface above took a reference, bringing the count from 1 to 3; these
  // two releases return it to the maker's one.
  EXPECT_EQ(handler->Release(), 2u);
  EXPECT_EQ(handler->Release(), 1u);
}

TEST(CompletionHandlerDeathTest, ASecondInvokeStops) {
  CompletionLatch latch;
  StorageFolderRef slot;
  ComPtr<FolderLookupHandler> handler = MakeCompletionHandler<FolderLookupHandler>(&latch, &slot);
  // With no failure slot and a status other than Completed, Invoke never touches the null
  // operation: it only marks itself invoked and sets the latch.
  handler->Invoke(nullptr, AsyncStatus::Error);
  EXPECT_DEATH(handler->Invoke(nullptr, AsyncStatus::Error), "invariant broken at .*completion_handler.h:[0-9]+");
}

TEST(CompletionLatch, ThousandsOfWaitsLeaveNothingBehind) {
  std::thread([] {}).join();  // a sanitizer's own helper thread starts with the first thread
  // Both baselines are taken after the helper thread exists, so it is not counted as left behind.
  const std::size_t live = LiveObjectCount();
  const int threads = ThreadCount();
  {
    RuntimeScope runtime;
    ScratchDir dir;
    // Each byte of the scratch path becomes one wide unit.
    const std::wstring found(dir.path().begin(), dir.path().end());
    const std::wstring missing = found + L"/missing";
    // Odd i looks up the scratch folder and expects a folder, even i a path under it that does not
    // exist and expects none: 1500 of each.
    for (int i = 0; i < 3000; ++i) {
      EXPECT_EQ(static_cast<bool>(ResolveFolderFromPath(i % 2 ? found : missing)), i % 2 == 1);
    }
  }
  // The runtime scope and scratch folder have ended here, so a latch, handler or folder still
  // alive, or a thread still running, would change these counts.
  EXPECT_EQ(LiveObjectCount(), live);
  EXPECT_EQ(ThreadCount(), threads);
}

}  // namespace
