#include "storage/folder_lookup_handler.h"

HRESULT FolderLookupHandler::Invoke(IAsyncOperation<IStorageFolder*>* operation, AsyncStatus status) {
  MarkInvoked();
  if (status == AsyncStatus::Completed) operation->GetResults(result_->GetAddressOf());
  latch_->Set();  // the waiting frame may vanish from here on
  return S_OK;
}
