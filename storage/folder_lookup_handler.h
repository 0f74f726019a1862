// The completion handler of a folder lookup.
#pragma once

#include "storage/completion_handler.h"
#include "storage/completion_latch.h"
#include "storage/storage_folder_ref.h"

/// Stores the looked-up folder in the waiting operation's result slot, or why there is none in
/// its failure slot (when it has one), then sets its latch. All three are borrowed from the
/// waiting operation's frame and untouched after the latch is set.
class FolderLookupHandler final : public CompletionHandler<IAsyncOperationCompletedHandler<IStorageFolder*>> {
 public:
  FolderLookupHandler(CompletionLatch* latch, StorageFolderRef* result, HRESULT* failure = nullptr)
      : latch_(latch), result_(result), failure_(failure) {}

  /// Runs on the platform's thread (or the registering one). Fetches the folder only when the
  /// status is Completed, so any other end leaves the slot empty and records the operation's
  /// error code (E_FAIL for an end without one); a completed lookup that gives no folder records
  /// why too. Returns S_OK.
  HRESULT Invoke(IAsyncOperation<IStorageFolder*>* operation, AsyncStatus status) override;

 private:
  CompletionLatch* latch_;
  StorageFolderRef* result_;
  HRESULT* failure_;
};
