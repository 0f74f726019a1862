// The factories of the StorageFolder and KnownFolders classes and their statics.
#include <string>

#include "platform/posix/common/host_path.h"
#include "platform/posix/common/host_text.h"
#include "platform/posix/runtime/async_operation.h"
#include "platform/posix/runtime/builtin_classes.h"
#include "platform/posix/storage/lookup_path.h"
#include "platform/posix/storage/known_folders_music.h"
#include "platform/posix/storage/storage_items.h"

namespace platform_posix {
namespace {

// The factory of a class that has statics only: it makes no instances.
template <class Statics>
class StaticsFactory : public RuntimeObject<IActivationFactory, Statics> {
 public:
  HRESULT ActivateInstance(IUnknown** instance) override {
    if (instance) *instance = nullptr;
    return E_NOTIMPL;
  }
};

class StorageFolderFactory final : public StaticsFactory<IStorageFolderStatics> {
 public:
  HRESULT GetFolderFromPathAsync(HSTRING path, IAsyncOperation<IStorageFolder*>** operation) override {
    if (!operation) return E_POINTER;
    *operation = nullptr;
    UINT32 length = 0;
    PCWSTR text = WindowsGetStringRawBuffer(path, &length);
    return AsyncOperation<IStorageFolder*>::Start(
        [requested = std::wstring(text, length)]() -> AsyncOutcome<IStorageFolder*> {
          std::string host;
          HRESULT hr = HostPathForLookup(requested, &host);
          IStorageFolder* folder = nullptr;
          if (SUCCEEDED(hr)) hr = OpenFolder(host, &folder);
          if (FAILED(hr)) return AsyncOutcome<IStorageFolder*>::Failure(hr);
          return AsyncOutcome<IStorageFolder*>::Success(folder);
        },
        operation);
  }
};

class KnownFoldersFactory final : public StaticsFactory<IKnownFoldersStatics> {
 public:
  HRESULT get_MusicLibrary(IStorageFolder** folder) override {
    if (!folder) return E_POINTER;
    *folder = nullptr;
    const std::optional<std::string> music = MusicFolderPath();
    if (!music) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    // The host's own path: "\" is a byte of a name here, never a separator.
    const std::optional<std::wstring> normalised =
        NormaliseAbsolutePath(WideFromHostBytes(*music), PathSeparators::kSlashOnly);
    if (!normalised) return E_INVALIDARG;
    return OpenFolder(*HostBytesFromWide(*normalised), folder);
  }
};

template <class Factory>
HRESULT NewFactory(IActivationFactory** factory) {
  if (!factory) return E_POINTER;
  *factory = new Factory();
  return S_OK;
}

HRESULT GetStorageFolderFactory(HSTRING, IActivationFactory** factory) {
  return NewFactory<StorageFolderFactory>(factory);
}
HRESULT GetKnownFoldersFactory(HSTRING, IActivationFactory** factory) {
  return NewFactory<KnownFoldersFactory>(factory);
}

// The storage classes join the runtime's own as the process starts. (The build links the whole
// layer, so this unit is part of every program that links the layer, though nothing names it.)
[[gnu::used]] const bool kStorageClassesAdded = [] {
  AddBuiltinClass(RuntimeClass_StorageFolder, GetStorageFolderFactory);
  AddBuiltinClass(RuntimeClass_KnownFolders, GetKnownFoldersFactory);
  return true;
}();

}  // namespace
}  // namespace platform_posix
