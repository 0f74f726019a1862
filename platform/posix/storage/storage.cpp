// The factories of the StorageFolder and KnownFolders classes and their statics.
#include <string>

#include "access/shown_path.h"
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
template <class... Statics>
class StaticsFactory : public RuntimeObject<IActivationFactory, Statics...> {
 public:
  HRESULT ActivateInstance(IUnknown** instance) override {
    if (instance) *instance = nullptr;
    return E_NOTIMPL;
  }
};

// A lookup that turns the path text into the bytes opened and the folder's own path, on the
// operation's own thread.
template <class Read>
HRESULT StartFolderLookup(HSTRING path, IAsyncOperation<IStorageFolder*>** operation, Read read) {
  if (!operation) return E_POINTER;
  *operation = nullptr;
  UINT32 length = 0;
  PCWSTR text = WindowsGetStringRawBuffer(path, &length);
  return AsyncOperation<IStorageFolder*>::Start(
      [requested = std::wstring(text, length), read]() -> AsyncOutcome<IStorageFolder*> {
        std::string host, shown;
        HRESULT hr = read(requested, &host, &shown);
        IStorageFolder* folder = nullptr;
        if (SUCCEEDED(hr)) hr = OpenFolder(host, shown, &folder);
        if (FAILED(hr)) return AsyncOutcome<IStorageFolder*>::Failure(hr);
        return AsyncOutcome<IStorageFolder*>::Success(folder);
      },
      operation);
}

class StorageFolderFactory final : public StaticsFactory<IStorageFolderStatics, IStorageFolderGivenPathStatics> {
 public:
  // Both separators, lexically normalised: what the folder shows is what is opened.
  HRESULT GetFolderFromPathAsync(HSTRING path, IAsyncOperation<IStorageFolder*>** operation) override {
    return StartFolderLookup(path, operation, [](const std::wstring& requested, std::string* host, std::string* shown) {
      const HRESULT hr = HostPathForLookup(requested, host);
      *shown = *host;
      return hr;
    });
  }
  // As the kernel reads it: opened as given, shown in its display form.
  HRESULT GetFolderFromGivenPathAsync(HSTRING path, IAsyncOperation<IStorageFolder*>** operation) override {
    return StartFolderLookup(path, operation, [](const std::wstring& requested, std::string* host, std::string* shown) {
      std::optional<std::string> bytes = HostBytesFromWide(requested);
      // A zero unit would end the path early: the kernel would open a shorter one.
      if (!bytes || bytes->find('\0') != std::string::npos) return E_INVALIDARG;
      *host = std::move(*bytes);
      *shown = engine::ShownPath(engine::RealHostCalls(), *host);
      return S_OK;
    });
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
    const std::string host = *HostBytesFromWide(*normalised);
    return OpenFolder(host, host, folder);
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
