/*
 * Turns host directories, and the entries found in them, into storage items. OpenFolder opens a
 * directory and wraps its descriptor in a shared HeldDirectory; the StorageFolder holding it
 * starts listings that scan through that descriptor, while folders made by NewFolderItem carry
 * only a path and scan by path. Each listing runs as an AsyncOperation and ends in an EntryView
 * that keeps the folder path and the scanned names. The view makes a fresh file or folder item
 * from the joined path whenever one is asked for.
 */
#include "platform/posix/storage_items.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <type_traits>

#include "platform/posix/host_path.h"
#include "platform/posix/host_text.h"
#include "platform/posix/async_operation.h"
#include "platform/posix/directory_scan.h"
#include "platform/posix/errno_table.h"
#include "platform/posix/runtime_object.h"

namespace platform_posix {
namespace {

// Clears `*path` first, so a caller sees null if WindowsCreateString fails; the host bytes are
// widened by WideFromHostBytes and that call's code is returned unchanged.
HRESULT MakePathString(const std::string& hostPath, HSTRING* path) {
  if (!path) return E_POINTER;
  *path = nullptr;
  const std::wstring text = WideFromHostBytes(hostPath);
  return WindowsCreateString(text.data(), static_cast<UINT32>(text.size()), path);
}

// A file item is only its host path; nothing about the file is read or checked here.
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
  // `folder` is the path the listing was started with; every item path is that folder joined with
  // one of the names.
  EntryView(std::string folder, EntryNames names) : folder_(std::move(folder)), names_(std::move(names)) {}

  HRESULT get_Size(UINT32* size) override {
    if (!size) return E_POINTER;
    *size = static_cast<UINT32>(names_.size());
    return S_OK;
  }

  // Each call builds a new item, so two calls for one index give two distinct objects. An index
  // equal to the size, such as 2 for two names, fails with E_BOUNDS and leaves `*item` untouched.
  HRESULT GetAt(UINT32 index, Item** item) override {
    if (!item) return E_POINTER;
    if (index >= names_.size()) return E_BOUNDS;
    std::string path = JoinHostPath(folder_, names_[index]);
    if constexpr (std::is_same_v<Item, IStorageFolder>) {
      *item = NewFolderItem(std::move(path));
    } else {
      *item = NewFileItem(std::move(path));
    }
    return S_OK;
  }

 private:
  std::string folder_;
  EntryNames names_;
};

// The open directory a folder holds, closed when the folder and its running listings are gone.
class HeldDirectory {
 public:
  // Takes over `fd`; a negative value is kept but never closed. Copying is deleted so that only
  // one owner closes the descriptor, and sharing goes through shared_ptr.
  explicit HeldDirectory(int fd) : fd_(fd) {}
  ~HeldDirectory() {
    if (fd_ >= 0) close(fd_);
  }
  HeldDirectory(const HeldDirectory&) = delete;
  HeldDirectory& operator=(const HeldDirectory&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// With a held directory, listings pass its descriptor to ScanDirectory; without one, they scan by
// `path_` each time they run.
class StorageFolder final : public RuntimeObject<IStorageFolder, IStorageItem> {
 public:
  // `directory` is null for an item known by its path only.
  StorageFolder(std::string path, std::shared_ptr<const HeldDirectory> directory)
      : path_(std::move(path)), directory_(std::move(directory)) {}

  HRESULT get_Path(HSTRING* path) override { return MakePathString(path_, path); }
  HRESULT GetFoldersAsync(IAsyncOperation<IVectorView<IStorageFolder*>*>** operation) override {
    return StartListing<IStorageFolder>(operation);
  }
  HRESULT GetFilesAsync(IAsyncOperation<IVectorView<IStorageFile*>*>** operation) override {
    return StartListing<IStorageFile>(operation);
  }

 private:
  // The listing's work holds the directory, so it stays open even if the folder goes first.
  template <class Item>
  HRESULT StartListing(IAsyncOperation<IVectorView<Item*>*>** operation) {
    // The lambda copies `path_` and the shared directory, so the work keeps the descriptor open
    // even if this folder is released before the listing ends.
    if (!operation) return E_POINTER;
    using View = IVectorView<Item*>*;
    constexpr EntryKind kind = std::is_same_v<Item, IStorageFolder> ? EntryKind::kSubfolders : EntryKind::kFiles;
    return AsyncOperation<View>::Start(
        [path = path_, directory = directory_]() -> AsyncOutcome<View> {
          EntryNames names;
          const HRESULT hr =
              directory ? ScanDirectory(directory->get(), kind, &names) : ScanDirectory(path, kind, &names);
          // A failed scan ends the operation with its code and no view.
          if (FAILED(hr)) return AsyncOutcome<View>::Failure(hr);
          return AsyncOutcome<View>::Success(new EntryView<Item>(path, std::move(names)));
        },
        operation);
  }

  std::string path_;
  std::shared_ptr<const HeldDirectory> directory_;
};

}  // namespace

// Folders found by a listing get no held directory and are not opened here, so their listings scan
// by path.
IStorageFolder* NewFolderItem(std::string hostPath) { return new StorageFolder(std::move(hostPath), nullptr); }
IStorageFile* NewFileItem(std::string hostPath) { return new StorageFile(std::move(hostPath)); }

HRESULT OpenFolder(const std::string& hostPath, IStorageFolder** folder) {
  *folder = nullptr;
  // O_DIRECTORY makes the open fail unless the path leads to a directory; O_CLOEXEC keeps the
  // descriptor out of programs started by exec.
  const int fd = open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // errno is read right after open, before another call can change it.
  if (fd < 0) return FileSystemAnswer(errno, "cannot open a folder");
  std::shared_ptr<const HeldDirectory> directory;
  // If allocating the shared holder throws, no HeldDirectory owns the descriptor yet, so it is
  // closed here before the exception goes on.
  try {
    directory = std::make_shared<const HeldDirectory>(fd);
  } catch (...) {
    close(fd);
    throw;
  }
  *folder = new StorageFolder(hostPath, std::move(directory));
  return S_OK;
}

}  // namespace platform_posix
