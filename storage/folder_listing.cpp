/*
 * Lists one group of a folder's items: the item type picks the start call, a ListingHandler writes
 * each line and sets the result, and the caller waits on a latch until it has.
 */
#include "storage/folder_listing.h"

#include <type_traits>

#include "storage/completion_latch.h"
#include "storage/listing_handler.h"

namespace {

// The handler borrows the latch, line writer and result from this frame, so the frame must outlive
// its run.
template <class Item>
HRESULT ListItems(StorageFolderRef folder, const ListingLineWriter& writeLine) {
  if (!folder) return E_POINTER;
  CompletionLatch latch;
  HRESULT result = S_OK;
  ComPtr<ListingHandler<Item>> handler = MakeCompletionHandler<ListingHandler<Item>>(&latch, &writeLine, &result);
  ComPtr<IAsyncOperation<IVectorView<Item*>*>> operation;
  HRESULT started;
  if constexpr (std::is_same_v<Item, IStorageFolder>) {
    started = folder->GetFoldersAsync(operation.GetAddressOf());
  } else {
    started = folder->GetFilesAsync(operation.GetAddressOf());
  }
  const HRESULT waited = FAILED(started) ? started : RegisterAndWait(operation.Get(), handler.Get(), latch);
  // A failed start or a refused registration replaces whatever the result held, since no handler
  // ran to set it.
  if (FAILED(waited)) result = waited;  // no handler runs: nothing was listed
  // The operation and handler go before the latch closes, and the caller's folder last, so nothing
  // this listing took is still held after it returns.
  operation.Reset();
  handler.Reset();
  latch.Close();
  folder.Reset();
  return result;
}

}  // namespace

HRESULT ListSubfolders(StorageFolderRef folder, const ListingLineWriter& writeLine) {
  return ListItems<IStorageFolder>(std::move(folder), writeLine);
}
HRESULT ListFiles(StorageFolderRef folder, const ListingLineWriter& writeLine) {
  return ListItems<IStorageFile>(std::move(folder), writeLine);
}

void ListFolderContents(StorageFolderRef folder, const ListingLineWriter& writeLine) {
  // Each call receives its own copy of the reference, and the subfolders' code is dropped so the
  // files are listed whatever it says.
  ListSubfolders(folder, writeLine);
  ListFiles(folder, writeLine);
  folder.Reset();
}
