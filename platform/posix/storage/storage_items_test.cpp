#include "platform/posix/storage/storage_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>

#include "platform/com_ptr.h"
#include "platform/implements.h"
#include "platform/posix/common/host_bytes_note.h"
#include "platform/posix/common/host_name_cases.h"
#include "platform/posix/common/host_text.h"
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

// Each item's path keeps the bytes it was read as, the folder's shown path, one "/" and the
// name, which are what its text encodes back to: for every kind of name a folder can hold,
// under a shown path with and without its own "/" and one that is not UTF-8.
TEST(StorageItemPaths, EachPathKeepsTheBytesItsTextDecodesFrom) {
  ScratchDir dir;
  const std::string folder = dir.MakeDir("listed\xE9");
  std::vector<std::string> names;
  for (const platform_posix::HostNameCase& c : platform_posix::kHostNameCases) {
    if (c.bytes.empty() || c.bytes.find_first_of(std::string("/\0", 2)) != std::string::npos) continue;
    names.push_back(c.bytes);
    dir.MakeFile("listed\xE9/" + c.bytes);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& shown : {folder, folder + "/"}) {
    ComPtr<IStorageFolder> opened;
    ASSERT_EQ(platform_posix::OpenFolder(folder, shown, opened.GetAddressOf()), S_OK);
    const auto listed = ListOnce<IStorageFile>(opened.Get());
    ASSERT_TRUE(listed.view);
    UINT32 size = 0;
    listed.view->get_Size(&size);
    ASSERT_EQ(size, names.size());
    std::vector<std::string> kept;
    for (UINT32 i = 0; i < size; ++i) {
      ComPtr<IStorageFile> item;
      listed.view->GetAt(i, item.GetAddressOf());
      ComPtr<IStorageItem> storage_item;
      item.As(&storage_item);
      HSTRING path = nullptr;
      storage_item->get_Path(&path);
      UINT32 length = 0;
      const wchar_t* text = WindowsGetStringRawBuffer(path, &length);
      const std::optional<std::string_view> bytes = platform_posix::HostBytesOfText({text, length});
      ASSERT_TRUE(bytes.has_value()) << i;
      EXPECT_EQ(std::wstring_view(text, length), platform_posix::WideFromHostBytes(*bytes));
      kept.emplace_back(*bytes);
      WindowsDeleteString(path);
    }
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> expected;
    for (const std::string& name : names) expected.push_back(folder + "/" + name);
    EXPECT_EQ(kept, expected) << shown;
  }
  platform_posix::StopWorker();
}

}  // namespace
