// The completion handler of a folder listing.
#pragma once

#include <string>

#include "platform/storage.h"
#include "storage/completion_handler.h"
#include "storage/completion_latch.h"
#include "storage/folder_listing.h"
#include "storage/item_path.h"

/// Hands the full path of every item of a listing (IStorageFolder: subfolders; IStorageFile:
/// files) to the line writer, one line each in the view's order, records how the listing ended
/// in the waiting operation's result slot, then sets the latch. Latch, writer and slot are
/// borrowed from the waiting operation's frame and untouched once the latch is set. The two
/// classes share this body.
template <class Item>
class ListingHandler final : public CompletionHandler<IAsyncOperationCompletedHandler<IVectorView<Item*>*>> {
 public:
  ListingHandler(CompletionLatch* latch, const ListingLineWriter* writeLine, HRESULT* result)
      : latch_(latch), write_line_(writeLine), result_(result) {}

  /// Runs on the platform's thread while the waiting thread is blocked, so it is the writer's
  /// only caller. The result is S_OK when every item was handed over; otherwise the listing's
  /// error code (E_FAIL when it ended without one, as a cancelled listing does), the code of a
  /// view that was not given, or of the first item the view did not give (the other items are
  /// still handed over). Returns S_OK.
  HRESULT Invoke(IAsyncOperation<IVectorView<Item*>*>* operation, AsyncStatus status) override {
    this->MarkInvoked();
    *result_ = status == AsyncStatus::Completed ? WriteItems(operation) : ErrorOf(operation);
    latch_->Set();  // the waiting frame may vanish from here on
    return S_OK;
  }

 private:
  static HRESULT ErrorOf(IAsyncOperation<IVectorView<Item*>*>* operation) {
    HRESULT code = S_OK;
    operation->get_ErrorCode(&code);
    return FAILED(code) ? code : E_FAIL;
  }

  HRESULT WriteItems(IAsyncOperation<IVectorView<Item*>*>* operation) {
    ComPtr<IVectorView<Item*>> view;
    HRESULT result = operation->GetResults(view.GetAddressOf());
    if (!view) return FAILED(result) ? result : E_POINTER;
    UINT32 size = 0;
    if (const HRESULT hr = view->get_Size(&size); FAILED(hr)) return hr;
    for (UINT32 index = 0; index < size; ++index) {
      ComPtr<Item> item;
      const HRESULT hr = view->GetAt(index, item.GetAddressOf());
      if (!item) {
        if (SUCCEEDED(result)) result = FAILED(hr) ? hr : E_POINTER;
        continue;
      }
      const ItemPath path(std::move(item));  // written straight from the runtime's string
      (*write_line_)(path.c_str());
    }
    return result;
  }

  CompletionLatch* latch_;
  const ListingLineWriter* write_line_;
  HRESULT* result_;
};
