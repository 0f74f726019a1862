#include "storage/folder_listing.h"

#include <type_traits>

#include "storage/completion_latch.h"
#include "storage/listing_handler.h"

namespace {

template <class Item>
void ListItems(StorageFolderRef folder, const ListingLineWriter& writeLine) {
  CompletionLatch latch;
  ComPtr<ListingHandler<Item>> handler = MakeCompletionHandler<ListingHandler<Item>>(&latch, &writeLine);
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

void ListSubfolders(StorageFolderRef folder, const ListingLineWriter& writeLine) {
  ListItems<IStorageFolder>(std::move(folder), writeLine);
}
void ListFiles(StorageFolderRef folder, const ListingLineWriter& writeLine) {
  ListItems<IStorageFile>(std::move(folder), writeLine);
}

void ListFolderContents(StorageFolderRef folder, const ListingLineWriter& writeLine) {
  ListSubfolders(folder, writeLine);
  ListFiles(folder, writeLine);
  folder.Reset();
}
