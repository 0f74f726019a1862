#include "storage/folder_resolution.h"

#include "platform/runtime_core.h"
#include "storage/class_name_reference.h"
#include "storage/completion_latch.h"
#include "storage/folder_lookup_handler.h"

namespace {

// The statics interface of a runtime class, empty when the runtime has none (not initialised,
// class unknown, interface missing).
template <class Statics, std::size_t N>
ComPtr<Statics> GetStatics(const wchar_t (&className)[N]) {
  const ClassNameReference name(className);
  ComPtr<IActivationFactory> factory;
  RoGetActivationFactory(name.Get(), IActivationFactory::iid, reinterpret_cast<void**>(factory.GetAddressOf()));
  ComPtr<Statics> statics;
  if (factory) factory.As(&statics);
  return statics;
}

}  // namespace

StorageFolderRef ResolveFolderFromPath(const wchar_t* path) {
  const ComPtr<IStorageFolderStatics> statics = GetStatics<IStorageFolderStatics>(RuntimeClass_StorageFolder);
  if (!statics) return {};
  HSTRING pathString = nullptr;
  if (FAILED(WindowsCreateString(path, static_cast<UINT32>(std::wcslen(path)), &pathString))) return {};

  CompletionLatch latch;
  ComPtr<IAsyncOperation<IStorageFolder*>> operation;
  statics->GetFolderFromPathAsync(pathString, operation.GetAddressOf());
  WindowsDeleteString(pathString);
  StorageFolderRef result;
  ComPtr<FolderLookupHandler> handler = MakeCompletionHandler<FolderLookupHandler>(&latch, &result);
  RegisterAndWait(operation.Get(), handler.Get(), latch);
  handler.Reset();
  operation.Reset();
  latch.Close();
  return result;
}

StorageFolderRef ResolveFolderFromPath(const std::wstring& path) { return ResolveFolderFromPath(path.c_str()); }

StorageFolderRef ResolveMusicLibrary() {
  const ComPtr<IKnownFoldersStatics> statics = GetStatics<IKnownFoldersStatics>(RuntimeClass_KnownFolders);
  StorageFolderRef result;
  if (statics) statics->get_MusicLibrary(result.GetAddressOf());
  return result;
}

std::wstring GetItemPathText(ComPtr<IUnknown> item) {
  ComPtr<IStorageItem> storageItem;
  if (item) item.As(&storageItem);
  HSTRING path = nullptr;
  if (storageItem) storageItem->get_Path(&path);
  storageItem.Reset();
  item.Reset();
  std::wstring text(WindowsGetStringRawBuffer(path, nullptr));  // read up to the terminator
  WindowsDeleteString(path);
  return text;
}
