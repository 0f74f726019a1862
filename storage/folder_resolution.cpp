/*
 * Looks up storage folders through a runtime class's statics, then waits for the lookup's
 * completion handler on a latch. GetStatics is shared by every lookup and the Music library;
 * LookUpFolder serves both path forms through a pointer to the start method. Each failure on the
 * way is stored in the caller's optional failure slot, so that an empty result always comes with a
 * code.
 */
#include "storage/folder_resolution.h"

#include <cwchar>
#include <string_view>

#include "platform/runtime_core.h"
#include "storage/class_name_reference.h"
#include "storage/completion_latch.h"
#include "storage/folder_lookup_handler.h"
#include "storage/item_path.h"

namespace {

// The statics interface of a runtime class, empty when the runtime has none (not initialised,
// class unknown, interface missing), and then why in `*failure` when it is given.
template <class Statics, std::size_t N>
ComPtr<Statics> GetStatics(const wchar_t (&className)[N], HRESULT* failure) {
  // The name reference lives on this frame for the whole factory call.
  const ClassNameReference name(className);
  ComPtr<IActivationFactory> factory;
  HRESULT hr =
      RoGetActivationFactory(name.Get(), IActivationFactory::iid, reinterpret_cast<void**>(factory.GetAddressOf()));
  ComPtr<Statics> statics;
  // The cast is tried only when a factory came; without one, hr still holds the factory call's
  // code.
  if (factory) hr = factory.As(&statics);
  // A success code with no statics, such as a cast that succeeded yet gave nothing, still reports
  // E_NOINTERFACE.
  if (!statics && failure) *failure = FAILED(hr) ? hr : E_NOINTERFACE;
  return statics;
}

// The folder that `Statics`' lookup `start` finds at `path`, as ResolveFolderFromPath promises.
template <class Statics, std::size_t N>
StorageFolderRef LookUpFolder(const wchar_t (&className)[N],
                              HRESULT (Statics::*start)(HSTRING, IAsyncOperation<IStorageFolder*>**),
                              std::wstring_view path, HRESULT* failure) {
  // Cleared first, since later steps write only on failure; a found folder therefore reports S_OK.
  if (failure) *failure = S_OK;
  const ComPtr<Statics> statics = GetStatics<Statics>(className, failure);
  if (!statics) return {};
  HSTRING pathString = nullptr;
  // The length is passed explicitly, so the view need not be zero-terminated.
  if (const HRESULT hr = WindowsCreateString(path.data(), static_cast<UINT32>(path.size()), &pathString); FAILED(hr)) {
    if (failure) *failure = hr;
    return {};
  }

  CompletionLatch latch;
  ComPtr<IAsyncOperation<IStorageFolder*>> operation;
  const HRESULT started = (statics.Get()->*start)(pathString, operation.GetAddressOf());
  // The path string is deleted once the start has been called, whether it worked or not, before
  // any wait.
  WindowsDeleteString(pathString);
  StorageFolderRef result;
  // The handler borrows the latch, result and failure slot from this frame; the failure slot may
  // be null.
  ComPtr<FolderLookupHandler> handler = MakeCompletionHandler<FolderLookupHandler>(&latch, &result, failure);
  const HRESULT waited = FAILED(started) ? started : RegisterAndWait(operation.Get(), handler.Get(), latch);
  // The handler never ran here, so the start's or registration's code is what the caller gets.
  if (FAILED(waited) && failure) *failure = waited;  // no handler runs: the lookup never answered
  // The handler and operation are released before the latch is closed, and the result is returned
  // once the wait, if any, has ended.
  handler.Reset();
  operation.Reset();
  latch.Close();
  return result;
}

}  // namespace

StorageFolderRef ResolveFolderFromPath(const wchar_t* path, HRESULT* failure) {
  // wcslen sets the length up to the terminator: L"/tmp" gives 4.
  return LookUpFolder(RuntimeClass_StorageFolder, &IStorageFolderStatics::GetFolderFromPathAsync,
                      std::wstring_view(path, std::wcslen(path)), failure);
}

StorageFolderRef ResolveFolderFromGivenPath(const std::wstring& path, HRESULT* failure) {
  // The whole string is passed, its length being size(), not a length counted up to a zero unit.
  return LookUpFolder(RuntimeClass_StorageFolder, &IStorageFolderGivenPathStatics::GetFolderFromGivenPathAsync,
                      path, failure);
}

StorageFolderRef ResolveFolderFromPath(const std::wstring& path, HRESULT* failure) {
  // The path goes through c_str, so its lookup stops at the first zero unit: L"/a\0b" looks up
  // "/a".
  return ResolveFolderFromPath(path.c_str(), failure);
}

StorageFolderRef ResolveMusicLibrary(HRESULT* failure) {
  // The Music library comes from a property read, with no operation or latch involved.
  if (failure) *failure = S_OK;
  const ComPtr<IKnownFoldersStatics> statics = GetStatics<IKnownFoldersStatics>(RuntimeClass_KnownFolders, failure);
  StorageFolderRef result;
  if (!statics) return result;
  const HRESULT hr = statics->get_MusicLibrary(result.GetAddressOf());
  // A read that gave no folder yet succeeded still reports E_FAIL.
  if (!result && failure) *failure = FAILED(hr) ? hr : E_FAIL;
  return result;
}

std::wstring GetItemPathText(StorageFolderRef folder) {
  // The copy is made while the ItemPath, which holds the folder reference, is still alive.
  const ItemPath path(std::move(folder));
  return std::wstring(path.c_str());  // read up to the terminator
}
