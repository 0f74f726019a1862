#include "storage/folder_listing.h"

#include "storage/completion_latch.h"
#include "storage/listing_handler.h"

namespace {

template <class Item>
void ListItems(StorageFolderRef folder) {
  CompletionLatch latch;
  ComPtr<ListingHandler<Item>> handler = MakeCompletionHandler<ListingHandler<Item>>(&latch);
  ComPtr<IAsyncOperation<IVectorView<Item*>*>> operation;
  if (folder) {
    if constexpr (std::is_same_v<Item, IStorageFolder>) {
      folder->GetFoldersAsync(operation.GetAddressOf());
    } else {
      folder->GetFilesAsync(operation.GetAddressOf());
    }
  }
  RegisterAndWait(operation.Get(), handler.Get(), latch);
  operation.Reset();
  handler.Reset();
  latch.Close();
  folder.Reset();
}

}  // namespace

void ListSubfolders(StorageFolderRef folder) { ListItems<IStorageFolder>(std::move(folder)); }
void ListFiles(StorageFolderRef folder) { ListItems<IStorageFile>(std::move(folder)); }

void ListFolderContents(StorageFolderRef folder) {
  ListSubfolders(folder);
  ListFiles(folder);
  folder.Reset();
}
