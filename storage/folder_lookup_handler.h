// The completion handler of a folder lookup.
#pragma once

#include "storage/completion_handler.h"
#include "storage/completion_latch.h"
#include "storage/storage_folder_ref.h"

/// Stores the looked-up folder in the waiting operation's result slot, then sets its latch.
/// Both are borrowed from the waiting operation's frame and untouched after the latch is set.
class FolderLookupHandler final : public CompletionHandler<IAsyncOperationCompletedHandler<IStorageFolder*>> {
 public:
  FolderLookupHandler(CompletionLatch* latch, StorageFolderRef* result) : latch_(latch), result_(result) {}

  /// Runs on the platform's thread (or the registering one). Fetches the folder only when the
  /// status is Completed, so any other end leaves the slot empty. Returns S_OK.
  HRESULT Invoke(IAsyncOperation<IStorageFolder*>* operation, AsyncStatus status) override;

 private:
  CompletionLatch* latch_;
  StorageFolderRef* result_;
};
