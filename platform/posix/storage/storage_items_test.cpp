#include "platform/posix/storage/storage_items.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "platform/com_ptr.h"
#include "platform/implements.h"
#include "platform/posix/common/live_objects.h"
#include "platform/posix/common/worker.h"
#include "tests/doubles/scratch_dir.h"

namespace {

// What one listing gave: the paths of its items, or the code it failed with.
struct Listed {
  std::vector<std::string> paths;
  HRESULT error = S_OK;
  friend bool operator==(const Listed&, const Listed&) = default;
};

std::ostream& operator<<(std::ostream& out, const Listed& listed) {
  out << "error " << listed.error << ":";
  for (const std::string& path : listed.paths) out << " " << path;
  return out;
}

// Hands the view of a finished listing, or the code it failed with, to the waiting test.
template <class Item>
class WaitingHandler final : public Implements<IAsyncOperationCompletedHandler<IVectorView<Item*>*>> {
 public:
  struct Outcome {
    ComPtr<IVectorView<Item*>> view;
    HRESULT error = S_OK;
  };
  HRESULT Invoke(IAsyncOperation<IVectorView<Item*>*>* operation, AsyncStatus status) override {
    Outcome outcome;
    if (status == AsyncStatus::Completed) {
      operation->GetResults(outcome.view.GetAddressOf());
    } else {
      operation->get_ErrorCode(&outcome.error);
    }
    done.set_value(std::move(outcome));
    return S_OK;
  }
  std::promise<Outcome> done;
};

// Starts one listing of `folder` and waits for its end.
template <class Item>
typename WaitingHandler<Item>::Outcome ListOnce(IStorageFolder* folder) {
  ComPtr<IAsyncOperation<IVectorView<Item*>*>> operation;
  if constexpr (std::is_same_v<Item, IStorageFolder>) {
    EXPECT_EQ(folder->GetFoldersAsync(operation.GetAddressOf()), S_OK);
  } else {
    EXPECT_EQ(folder->GetFilesAsync(operation.GetAddressOf()), S_OK);
  }
  ComPtr<WaitingHandler<Item>> handler;
  handler.Attach(new WaitingHandler<Item>());
  auto outcome = handler->done.get_future();
  operation->put_Completed(handler.Get());
  return outcome.get();
}

template <class Item>
Listed List(IStorageFolder* folder) {
  const auto outcome = ListOnce<Item>(folder);
  Listed listed{{}, outcome.error};
  UINT32 size = 0;
  if (outcome.view) outcome.view->get_Size(&size);
  for (UINT32 i = 0; i < size; ++i) {
    ComPtr<Item> item;
    outcome.view->GetAt(i, item.GetAddressOf());
    ComPtr<IStorageItem> storage_item;
    item.As(&storage_item);
    HSTRING path = nullptr;
    storage_item->get_Path(&path);
    const std::wstring text = WindowsGetStringRawBuffer(path, nullptr);
    listed.paths.emplace_back(text.begin(), text.end());
    WindowsDeleteString(path);
  }
  return listed;
}

Listed Subfolders(IStorageFolder* folder) { return List<IStorageFolder>(folder); }
Listed Files(IStorageFolder* folder) { return List<IStorageFile>(folder); }

// One pass over a folder serves a subfolder listing and the file listing that follows (or the
// other way round): what changes in between is not seen, and no entry is listed twice or lost.
class SinglePassListing : public testing::Test {
 protected:
  SinglePassListing() {
    dir_.MakeDir("one/sub");
    dir_.MakeFile("one/file");
    dir_.MakeFile("one/turns-into-a-folder");
    dir_.MakeDir("two/other-sub");
    dir_.MakeFile("two/other-file");
  }
  void TearDown() override {
    platform_posix::StopWorker();
    EXPECT_EQ(LiveObjectCount(), live_before_);
  }
  ComPtr<IStorageFolder> Open(const std::string& relative) {
    ComPtr<IStorageFolder> folder;
    EXPECT_EQ(platform_posix::OpenFolder(dir_ / relative, dir_ / relative, folder.GetAddressOf()), S_OK);
    return folder;
  }
  // Changes folder "one" after a first listing: a file becomes a folder, another appears.
  void ChangeFolderOne() {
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
  EXPECT_EQ(Files(one.Get()), (Listed{{dir_ / "one/file", dir_ / "one/turns-into-a-folder"}}));
  // The pass is used up: the next listing reads the folder again.
  EXPECT_EQ(Files(one.Get()), (Listed{{dir_ / "one/file", dir_ / "one/new-file"}}));
}

TEST_F(SinglePassListing, SubfoldersAfterFilesWithNoListingBeforeComeFromTheSamePass) {
  ComPtr<IStorageFolder> one = Open("one");
  EXPECT_EQ(Files(one.Get()), (Listed{{dir_ / "one/file", dir_ / "one/turns-into-a-folder"}}));
  ChangeFolderOne();
  EXPECT_EQ(Subfolders(one.Get()), (Listed{{dir_ / "one/sub"}}));
}

TEST_F(SinglePassListing, FilesOfOneFolderAfterSubfoldersOfAnotherAreTheirOwn) {
  ComPtr<IStorageFolder> one = Open("one");
  ComPtr<IStorageFolder> two = Open("two");
  EXPECT_EQ(Subfolders(one.Get()), (Listed{{dir_ / "one/sub"}}));
  EXPECT_EQ(Files(two.Get()), (Listed{{dir_ / "two/other-file"}}));
  EXPECT_EQ(Files(one.Get()), (Listed{{dir_ / "one/file", dir_ / "one/turns-into-a-folder"}}));
}

TEST_F(SinglePassListing, AFolderRemovedBetweenTheTwoListingsStillGivesItsPass) {
  ComPtr<IStorageFolder> one = Open("one");
  EXPECT_EQ(Subfolders(one.Get()), (Listed{{dir_ / "one/sub"}}));
  std::filesystem::remove_all(dir_ / "one");
  EXPECT_EQ(Files(one.Get()), (Listed{{dir_ / "one/file", dir_ / "one/turns-into-a-folder"}}));
  // A new pass finds the folder gone.
  EXPECT_EQ(Subfolders(one.Get()), (Listed{{}, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)}));
}

TEST_F(SinglePassListing, ASubfolderFoundByAListingListsItsOwnEntries) {
  dir_.MakeFile("one/sub/inner");
  ComPtr<IStorageFolder> one = Open("one");
  const auto listed = ListOnce<IStorageFolder>(one.Get());
  ASSERT_TRUE(listed.view);
  ComPtr<IStorageFolder> found;
  listed.view->GetAt(0, found.GetAddressOf());
  ASSERT_TRUE(found);
  EXPECT_EQ(Files(found.Get()), (Listed{{dir_ / "one/sub/inner"}}));
  EXPECT_EQ(Subfolders(found.Get()), (Listed{}));
}

}  // namespace
