#include "storage/folder_lookup_handler.h"

HRESULT FolderLookupHandler::Invoke(IAsyncOperation<IStorageFolder*>* operation, AsyncStatus status) {
  MarkInvoked();
  if (status == AsyncStatus::Completed) {
    operation->GetResults(result_->GetAddressOf());
  } else if (failure_) {
    operation->get_ErrorCode(failure_);
    if (SUCCEEDED(*failure_)) *failure_ = E_FAIL;  // cancelled: no code, but no folder either
  }
  latch_->Set();  // the waiting frame may vanish from here on
  return S_OK;
}
