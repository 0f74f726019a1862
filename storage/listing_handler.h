// The completion handler of a folder listing.
#pragma once

#include <string>

#include "platform/storage.h"
#include "probe/console_dialogue.h"
#include "storage/completion_handler.h"
#include "storage/completion_latch.h"
#include "storage/folder_resolution.h"

/// Writes the full path of every item of a listing (IStorageFolder: subfolders; IStorageFile:
/// files), one line each in the view's order, then sets the latch borrowed from the waiting
/// operation's frame, touching nothing captured afterwards. The two classes share this body.
template <class Item>
class ListingHandler final : public CompletionHandler<IAsyncOperationCompletedHandler<IVectorView<Item*>*>> {
 public:
  explicit ListingHandler(CompletionLatch* latch) : latch_(latch) {}

  /// Runs on the platform's thread while the waiting thread is blocked, so it is the console's
  /// only writer. A listing that gives no view writes nothing. Returns S_OK.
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
        const std::wstring path = GetItemPathText(std::move(item));
        WriteTextLine(path.c_str());
      }
    }
    latch_->Set();  // the waiting frame may vanish from here on
    return S_OK;
  }

 private:
  CompletionLatch* latch_;
};
