// The completion handler of a folder listing.
#pragma once

#include <string>

#include "platform/storage.h"
#include "storage/completion_handler.h"
#include "storage/completion_latch.h"
#include "storage/folder_listing.h"
#include "storage/item_path.h"

/// Hands the full path of every item of a listing (IStorageFolder: subfolders; IStorageFile:
/// files) to the line writer, one line each in the view's order, then sets the latch. Latch and
/// writer are borrowed from the waiting operation's frame and untouched once the latch is set.
/// The two classes share this body.
template <class Item>
class ListingHandler final : public CompletionHandler<IAsyncOperationCompletedHandler<IVectorView<Item*>*>> {
 public:
  ListingHandler(CompletionLatch* latch, const ListingLineWriter* writeLine) : latch_(latch), write_line_(writeLine) {}

  /// Runs on the platform's thread while the waiting thread is blocked, so it is the writer's
  /// only caller. A listing that gives no view, or an item the view does not give, writes no
  /// line. Returns S_OK.
  HRESULT Invoke(IAsyncOperation<IVectorView<Item*>*>* operation, AsyncStatus) override {
    this->MarkInvoked();
    ComPtr<IVectorView<Item*>> view;
    operation->GetResults(view.GetAddressOf());
    if (view) {
      UINT32 size = 0;
      view->get_Size(&size);
      for (UINT32 index = 0; index < size; ++index) {
        ComPtr<Item> item;
        view->GetAt(index, item.GetAddressOf());
        if (!item) continue;
        const ItemPath path(std::move(item));  // written straight from the runtime's string
        (*write_line_)(path.c_str());
      }
    }
    latch_->Set();  // the waiting frame may vanish from here on
    return S_OK;
  }

 private:
  CompletionLatch* latch_;
  const ListingLineWriter* write_line_;
};
