#include "platform/posix/storage_items.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>

#include "platform/host_path.h"
#include "platform/host_text.h"
#include "platform/posix/async_operation.h"
#include "platform/posix/directory_scan.h"
#include "platform/posix/errno_table.h"
#include "platform/posix/runtime_object.h"

namespace platform_posix {
namespace {

HRESULT MakePathString(const std::string& hostPath, HSTRING* path) {
  if (!path) return E_POINTER;
  *path = nullptr;
  try {
    const std::wstring text = WideFromHostBytes(hostPath);
    return WindowsCreateString(text.data(), static_cast<UINT32>(text.size()), path);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

class StorageFile final : public RuntimeObject<IStorageFile, IStorageItem> {
 public:
  explicit StorageFile(std::string path) : path_(std::move(path)) {}
  HRESULT get_Path(HSTRING* path) override { return MakePathString(path_, path); }

 private:
  std::string path_;
};

// A listing's result: the names are kept compactly, and each item is made when asked for.
template <class Item>
class EntryView final : public RuntimeObject<IVectorView<Item*>> {
 public:
  EntryView(std::string folder, EntryNames names) : folder_(std::move(folder)), names_(std::move(names)) {}

  HRESULT get_Size(UINT32* size) override {
    if (!size) return E_POINTER;
    *size = static_cast<UINT32>(names_.size());
    return S_OK;
  }

  HRESULT GetAt(UINT32 index, Item** item) override {
    if (!item) return E_POINTER;
    if (index >= names_.size()) return E_BOUNDS;
    try {
      std::string path = JoinHostPath(folder_, names_[index]);
      if constexpr (std::is_same_v<Item, IStorageFolder>) {
        *item = NewFolderItem(std::move(path));
      } else {
        *item = NewFileItem(std::move(path));
      }
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

 private:
  std::string folder_;
  EntryNames names_;
};

template <class Item>
HRESULT StartListing(const std::string& folder, IAsyncOperation<IVectorView<Item*>*>** operation) {
  if (!operation) return E_POINTER;
  try {
    return AsyncOperation<IVectorView<Item*>*>::Start(
        [folder]() -> AsyncOutcome<IVectorView<Item*>*> {
          EntryNames names;
          const HRESULT hr = ScanDirectory(folder, std::is_same_v<Item, IStorageFolder>, &names);
          if (FAILED(hr)) return AsyncOutcome<IVectorView<Item*>*>::Failure(hr);
          return AsyncOutcome<IVectorView<Item*>*>::Success(new EntryView<Item>(folder, std::move(names)));
        },
        operation);
  } catch (const std::bad_alloc&) {
    *operation = nullptr;
    return E_OUTOFMEMORY;
  }
}

class StorageFolder final : public RuntimeObject<IStorageFolder, IStorageItem> {
 public:
  explicit StorageFolder(std::string path) : path_(std::move(path)) {}

  HRESULT get_Path(HSTRING* path) override { return MakePathString(path_, path); }
  HRESULT GetFoldersAsync(IAsyncOperation<IVectorView<IStorageFolder*>*>** operation) override {
    return StartListing<IStorageFolder>(path_, operation);
  }
  HRESULT GetFilesAsync(IAsyncOperation<IVectorView<IStorageFile*>*>** operation) override {
    return StartListing<IStorageFile>(path_, operation);
  }

 private:
  std::string path_;
};

}  // namespace

IStorageFolder* NewFolderItem(std::string hostPath) { return new StorageFolder(std::move(hostPath)); }
IStorageFile* NewFileItem(std::string hostPath) { return new StorageFile(std::move(hostPath)); }

HRESULT OpenFolder(const std::string& hostPath, IStorageFolder** folder) {
  *folder = nullptr;
  const int fd = open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return HresultFromErrno(errno);
  close(fd);
  try {
    *folder = NewFolderItem(hostPath);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace platform_posix
