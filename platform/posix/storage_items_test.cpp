/*
 * Checks folder listings end to end: each test opens folders with OpenFolder, starts a subfolder
 * or file listing, and waits on a promise that its completion handler sets. WaitingHandler turns a
 * finished view into a Listed value of paths, or records the error code of a failed operation, so
 * results compare with EXPECT_EQ. The SinglePassListing fixture builds two folders in a scratch
 * directory. After each test it stops the worker and checks that the number of live objects is
 * back to what it was before.
 */
#include "platform/posix/storage_items.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "platform/com_ptr.h"
#include "platform/implements.h"
#include "platform/live_objects.h"
#include "platform/posix/worker.h"
#include "tests/doubles/scratch_dir.h"

namespace {

// What one listing gave: the paths of its items, or the code it failed with.
struct Listed {
  // The defaulted operator== compares these element by element, so each test expects the items in
  // this exact order.
  std::vector<std::string> paths;
  HRESULT error = S_OK;
  friend bool operator==(const Listed&, const Listed&) = default;
};

// Lets gtest print a Listed when an EXPECT_EQ on it fails.
std::ostream& operator<<(std::ostream& out, const Listed& listed) {
  out << "error " << listed.error << ":";
  for (const std::string& path : listed.paths) out << " " << path;
  return out;
}

template <class Item>
class WaitingHandler final : public Implements<IAsyncOperationCompletedHandler<IVectorView<Item*>*>> {
 public:
  // The promise must be set exactly once per handler, since a second set_value would throw and
  // List blocks until the first.
  HRESULT Invoke(IAsyncOperation<IVectorView<Item*>*>* operation, AsyncStatus status) override {
    Listed listed;
    ComPtr<IVectorView<Item*>> view;
    if (status == AsyncStatus::Completed) {
      operation->GetResults(view.GetAddressOf());
      UINT32 size = 0;
      view->get_Size(&size);
      for (UINT32 i = 0; i < size; ++i) {
        ComPtr<Item> item;
        view->GetAt(i, item.GetAddressOf());
        ComPtr<IStorageItem> storage_item;
        item.As(&storage_item);
        HSTRING path = nullptr;
        storage_item->get_Path(&path);
        // The raw buffer is read up to its null end, and each wide unit is narrowed to one char,
        // which keeps the ASCII names used here intact.
        const std::wstring text = WindowsGetStringRawBuffer(path, nullptr);
        listed.paths.emplace_back(text.begin(), text.end());
        WindowsDeleteString(path);
      }
    } else {
      // A failed listing leaves `paths` empty and keeps only its code.
      operation->get_ErrorCode(&listed.error);
    }
    done.set_value(std::move(listed));
    return S_OK;
  }
  std::promise<Listed> done;
};

template <class Item>
Listed List(IStorageFolder* folder) {
  ComPtr<IAsyncOperation<IVectorView<Item*>*>> operation;
  if constexpr (std::is_same_v<Item, IStorageFolder>) {
    EXPECT_EQ(folder->GetFoldersAsync(operation.GetAddressOf()), S_OK);
  } else {
    EXPECT_EQ(folder->GetFilesAsync(operation.GetAddressOf()), S_OK);
  }
  ComPtr<WaitingHandler<Item>> handler;
  // Attach takes over the reference that new gave, adding none.
  handler.Attach(new WaitingHandler<Item>());
  std::future<Listed> listed = handler->done.get_future();
  operation->put_Completed(handler.Get());
  // Blocks until Invoke has set the promise.
  return listed.get();
}

Listed Subfolders(IStorageFolder* folder) { return List<IStorageFolder>(folder); }
Listed Files(IStorageFolder* folder) { return List<IStorageFile>(folder); }

// One pass over a folder serves a subfolder listing and the file listing that follows (or the
// other way round): what changes in between is not seen, and no entry is listed twice or lost.
class SinglePassListing : public testing::Test {
 protected:
  // Folder one holds sub, file and turns-into-a-folder; folder two holds other-sub and other-file.
  SinglePassListing() {
    dir_.MakeDir("one/sub");
    dir_.MakeFile("one/file");
    dir_.MakeFile("one/turns-into-a-folder");
    dir_.MakeDir("two/other-sub");
    dir_.MakeFile("two/other-file");
  }
  // live_before_ is taken after dir_ is built, because of declaration order, and compared only
  // after StopWorker; any object a listing left behind shows up as a difference.
  void TearDown() override {
    platform_posix::StopWorker();
    EXPECT_EQ(LiveObjectCount(), live_before_);
  }
  ComPtr<IStorageFolder> Open(const std::string& relative) {
    ComPtr<IStorageFolder> folder;
    EXPECT_EQ(platform_posix::OpenFolder(dir_ / relative, folder.GetAddressOf()), S_OK);
    return folder;
  }
  // Changes folder "one" after a first listing: a file becomes a folder, another appears.
  void ChangeFolderOne() {
    // Removing the file and making a folder under the same name changes the entry's kind without
    // changing its name.
    std::filesystem::remove(dir_ / "one/turns-into-a-folder");
    dir_.MakeDir("one/turns-into-a-folder");
    dir_.MakeFile("one/new-file");
  }
  ScratchDir dir_;
  std::size_t live_before_ = LiveObjectCount();
};

TEST_F(SinglePassListing, FilesAfterSubfoldersOfOneFolderComeFromTheSamePass) {
  ComPtr<IStorageFolder> one = Open("one");
  EXPECT_EQ(Subfolders(one.Get()), (Listed{{dir_ / "one/sub"}}));
  ChangeFolderOne();
  // Expected from the subfolder listing's pass: turns-into-a-folder still counts as a file, and
  // new-file is absent.
  EXPECT_EQ(Files(one.Get()), (Listed{{dir_ / "one/file", dir_ / "one/turns-into-a-folder"}}));
  // The pass is used up: the next listing reads the folder again.
  EXPECT_EQ(Files(one.Get()), (Listed{{dir_ / "one/file", dir_ / "one/new-file"}}));
}

TEST_F(SinglePassListing, SubfoldersAfterFilesWithNoListingBeforeComeFromTheSamePass) {
  ComPtr<IStorageFolder> one = Open("one");
  EXPECT_EQ(Files(one.Get()), (Listed{{dir_ / "one/file", dir_ / "one/turns-into-a-folder"}}));
  ChangeFolderOne();
  // turns-into-a-folder, a folder by now, is missing because the earlier file listing's pass is
  // reused.
  EXPECT_EQ(Subfolders(one.Get()), (Listed{{dir_ / "one/sub"}}));
}

TEST_F(SinglePassListing, FilesOfOneFolderAfterSubfoldersOfAnotherAreTheirOwn) {
  ComPtr<IStorageFolder> one = Open("one");
  ComPtr<IStorageFolder> two = Open("two");
  // The listings of two folders interleave, and folder one's files must not come from folder two's
  // pass.
  EXPECT_EQ(Subfolders(one.Get()), (Listed{{dir_ / "one/sub"}}));
  EXPECT_EQ(Files(two.Get()), (Listed{{dir_ / "two/other-file"}}));
  EXPECT_EQ(Files(one.Get()), (Listed{{dir_ / "one/file", dir_ / "one/turns-into-a-folder"}}));
}

TEST_F(SinglePassListing, AFolderRemovedBetweenTheTwoListingsStillGivesItsPass) {
  ComPtr<IStorageFolder> one = Open("one");
  EXPECT_EQ(Subfolders(one.Get()), (Listed{{dir_ / "one/sub"}}));
  std::filesystem::remove_all(dir_ / "one");
  // The names come from the earlier pass, so the removed folder still lists its files.
  EXPECT_EQ(Files(one.Get()), (Listed{{dir_ / "one/file", dir_ / "one/turns-into-a-folder"}}));
  // A new pass finds the folder gone.
  EXPECT_EQ(Subfolders(one.Get()), (Listed{{}, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)}));
}

// The subfolder comes from a listing, so it holds no directory, and its own listings scan by its
// path.
TEST_F(SinglePassListing, ASubfolderFoundByAListingListsItsOwnEntries) {
  dir_.MakeFile("one/sub/inner");
  ComPtr<IStorageFolder> one = Open("one");
  ComPtr<IAsyncOperation<IVectorView<IStorageFolder*>*>> operation;
  ASSERT_EQ(one->GetFoldersAsync(operation.GetAddressOf()), S_OK);
  std::promise<ComPtr<IStorageFolder>> first;
  class TakeFirst final : public Implements<IAsyncOperationCompletedHandler<IVectorView<IStorageFolder*>*>> {
   public:
    explicit TakeFirst(std::promise<ComPtr<IStorageFolder>>* out) : out_(out) {}
    HRESULT Invoke(IAsyncOperation<IVectorView<IStorageFolder*>*>* operation, AsyncStatus) override {
      ComPtr<IVectorView<IStorageFolder*>> view;
      operation->GetResults(view.GetAddressOf());
      ComPtr<IStorageFolder> item;
      // Folder one has a single subfolder, so index 0 is sub.
      view->GetAt(0, item.GetAddressOf());
      out_->set_value(std::move(item));
      return S_OK;
    }

   private:
    // Points at the test's local promise, which stays alive because the test waits on its future
    // before returning.
    std::promise<ComPtr<IStorageFolder>>* out_;
  };
  ComPtr<TakeFirst> handler;
  handler.Attach(new TakeFirst(&first));
  std::future<ComPtr<IStorageFolder>> sub = first.get_future();
  operation->put_Completed(handler.Get());
  const ComPtr<IStorageFolder> found = sub.get();
  ASSERT_TRUE(found);
  EXPECT_EQ(Files(found.Get()), (Listed{{dir_ / "one/sub/inner"}}));
  // sub holds only a file, so its subfolder listing is empty and succeeds.
  EXPECT_EQ(Subfolders(found.Get()), (Listed{}));
}

}  // namespace
