#include "platform/posix/storage/storage_items.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include "access/directory_reader.h"
#include "platform/posix/runtime/async_operation.h"
#include "platform/posix/runtime/host_bytes_string.h"
#include "platform/posix/storage/directory_scan.h"
#include "platform/posix/common/errno_table.h"
#include "platform/posix/common/host_path.h"
#include "platform/posix/common/process_end.h"
#include "platform/posix/common/runtime_object.h"
#include "platform/posix/common/unique_descriptor.h"

namespace platform_posix {
namespace {

// One listing's names and the folder they are in, shared by its view and the items it makes.
struct ListedNames {
  std::string folder;  // host bytes
  HostText folder_prefix{std::string()};  // the folder's shown path and one "/": every item's path starts with it
  EntryNames names;
};

// An entry found by a listing, known by its listing and index: its path is made when asked for.
template <class Item>
class ListedEntry : public RuntimeObject<Item, IStorageItem> {
 public:
  ListedEntry(std::shared_ptr<const ListedNames> listed, UINT32 index) : listed_(std::move(listed)), index_(index) {}

  HRESULT get_Path(HSTRING* path) override {
    return MakeHostBytesString(listed_->folder_prefix, listed_->names[index_], path);
  }

 protected:
  std::string HostPath() const { return JoinHostPath(listed_->folder, listed_->names[index_]); }

 private:
  std::shared_ptr<const ListedNames> listed_;
  UINT32 index_;
};

class ListedFile final : public ListedEntry<IStorageFile> {
  using ListedEntry::ListedEntry;
};

// A subfolder found by a listing: its own listings open it by path when they run.
class ListedFolder final : public ListedEntry<IStorageFolder> {
 public:
  using ListedEntry::ListedEntry;

  HRESULT GetFoldersAsync(IAsyncOperation<IVectorView<IStorageFolder*>*>** operation) override {
    return AsFolder()->GetFoldersAsync(operation);
  }
  HRESULT GetFilesAsync(IAsyncOperation<IVectorView<IStorageFile*>*>** operation) override {
    return AsFolder()->GetFilesAsync(operation);
  }

 private:
  ComPtr<IStorageFolder> AsFolder() const {
    ComPtr<IStorageFolder> folder;
    folder.Attach(NewFolderItem(HostPath()));
    return folder;
  }
};

// A listing's result: the names are kept compactly, and each item is made when asked for.
template <class Item>
class EntryView final : public RuntimeObject<IVectorView<Item*>> {
 public:
  explicit EntryView(std::shared_ptr<const ListedNames> listed) : listed_(std::move(listed)) {}

  HRESULT get_Size(UINT32* size) override {
    if (!size) return E_POINTER;
    *size = static_cast<UINT32>(listed_->names.size());
    return S_OK;
  }

  HRESULT GetAt(UINT32 index, Item** item) override {
    if (!item) return E_POINTER;
    if (index >= listed_->names.size()) return E_BOUNDS;
    if constexpr (std::is_same_v<Item, IStorageFolder>) {
      *item = new ListedFolder(listed_, index);
    } else {
      *item = new ListedFile(listed_, index);
    }
    return S_OK;
  }

 private:
  std::shared_ptr<const ListedNames> listed_;
};

// Each pass over a folder reads both kinds of entry; the kind not asked for waits here for the
// complementary listing of the same folder, which then reads nothing again, so an entry that
// changes type between the two listings can neither appear twice nor go missing.
class LeftOverEntries {
 public:
  // The kind wanted, from a pass made for the other kind, if one is waiting.
  std::optional<EntryNames> Take(bool subfolders) {
    std::lock_guard lock(mutex_);
    std::optional<EntryNames>& slot = subfolders ? subfolders_ : files_;
    std::optional<EntryNames> taken = std::move(slot);
    slot.reset();
    return taken;
  }
  // Keeps the kind that was not asked for; a newer pass replaces what an older one left.
  void Keep(bool subfolders, EntryNames names) {
    std::lock_guard lock(mutex_);
    (subfolders ? subfolders_ : files_) = std::move(names);
  }

 private:
  std::mutex mutex_;
  std::optional<EntryNames> subfolders_;
  std::optional<EntryNames> files_;
};

class StorageFolder final : public RuntimeObject<IStorageFolder, IStorageItem> {
 public:
  // `directory` is null for an item known by its path only; `shown` is its own path, the one
  // its entries' paths start with.
  StorageFolder(std::string path, std::string shown, std::shared_ptr<const UniqueDescriptor> directory)
      : path_(std::move(path)),
        shown_(std::move(shown)),
        directory_(std::move(directory)),
        left_over_(std::make_shared<LeftOverEntries>()) {}

  HRESULT get_Path(HSTRING* path) override { return MakeHostBytesString(HostText(std::string()), shown_, path); }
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
    if (!operation) return E_POINTER;
    using View = IVectorView<Item*>*;
    constexpr bool kSubfolders = std::is_same_v<Item, IStorageFolder>;
    return AsyncOperation<View>::Start(
        [path = path_, shown = shown_, directory = directory_, left_over = left_over_]() -> AsyncOutcome<View> {
          auto listed = std::make_shared<ListedNames>();
          if (std::optional<EntryNames> waiting = left_over->Take(kSubfolders)) {
            listed->names = std::move(*waiting);
          } else {
            DirectoryEntries entries;
            const HRESULT hr =
                directory ? ScanDirectory(directory->get(), &entries) : ScanDirectory(path, &entries);
            if (FAILED(hr)) return AsyncOutcome<View>::Failure(hr);
            listed->names = std::move(kSubfolders ? entries.subfolders : entries.files);
            left_over->Keep(!kSubfolders, std::move(kSubfolders ? entries.files : entries.subfolders));
          }
          std::string prefix = shown;  // a "/" is one unit of its own, whatever comes before it
          if (prefix.empty() || prefix.back() != '/') prefix.push_back('/');
          listed->folder_prefix = HostText(std::move(prefix));
          listed->folder = std::move(path);
          return AsyncOutcome<View>::Success(new EntryView<Item>(std::move(listed)));
        },
        operation);
  }

  std::string path_;
  std::string shown_;
  std::shared_ptr<const UniqueDescriptor> directory_;  // closed when this and its running listings are gone
  std::shared_ptr<LeftOverEntries> left_over_;
};

// Descriptors a lookup must leave free under the soft limit. A listing opens its folder anew
// through the folder's descriptor (and a listing of a subfolder opens that by path), and the run
// may open a few more files of its own after the last lookup; 16 covers these with room to spare.
// With fewer left, the shortage would first show after the user had been asked to press Enter, so
// the lookup ends the run instead, before the first prompt.
constexpr rlim_t kDescriptorReserve = 16;

// True when `fd`, just opened, leaves fewer than kDescriptorReserve descriptors under the soft
// limit. Descriptors are handed out lowest first, so one this high means the ones below it are
// (nearly) all taken.
bool LeavesTooFewDescriptors(int fd) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  return limit.rlim_cur < kDescriptorReserve || static_cast<rlim_t>(fd) >= limit.rlim_cur - kDescriptorReserve;
}

}  // namespace

IStorageFolder* NewFolderItem(std::string hostPath) {
  std::string shown = hostPath;
  return new StorageFolder(std::move(hostPath), std::move(shown), nullptr);
}

/// Also ends the process (EndProcess, as for any shortage of descriptors) when the folder would
/// leave fewer than kDescriptorReserve descriptors under the soft limit: every lookup comes before
/// the first prompt, so a run that could not list its folders ends before asking for anything.
HRESULT OpenFolder(const std::string& hostPath, const std::string& shownPath, IStorageFolder** folder) {
  *folder = nullptr;
  const int fd = engine::OpenFolderToList(engine::RealHostCalls(), AT_FDCWD, hostPath.c_str());
  if (fd < 0) return FileSystemAnswer(-fd, "cannot open a folder");
  if (LeavesTooFewDescriptors(fd)) {
    close(fd);
    EndProcess("cannot open a folder", EMFILE);
  }
  std::shared_ptr<const UniqueDescriptor> directory;
  try {
    directory = std::make_shared<const UniqueDescriptor>(fd);
  } catch (...) {
    close(fd);
    throw;
  }
  *folder = new StorageFolder(hostPath, shownPath, std::move(directory));
  return S_OK;
}

}  // namespace platform_posix
