#include "storage/folder_lookup_handler.h"

HRESULT FolderLookupHandler::Invoke(IAsyncOperation<IStorageFolder*>* operation, AsyncStatus status) {
  MarkInvoked();
  if (status == AsyncStatus::Completed) {
    const HRESULT hr = operation->GetResults(result_->GetAddressOf());
    if (!*result_ && failure_) *failure_ = FAILED(hr) ? hr : E_POINTER;  // completed, yet no folder came
  } else if (failure_) {
    operation->get_ErrorCode(failure_);
    if (SUCCEEDED(*failure_)) *failure_ = E_FAIL;  // cancelled: no code, but no folder either
  }
  latch_->Set();  // the waiting frame may vanish from here on
  return S_OK;
}
