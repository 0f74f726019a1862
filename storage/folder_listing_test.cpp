#include "storage/folder_listing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "tests/doubles/scripted_folder.h"

namespace {

using namespace std::chrono_literals;

// What the listing handed to its line writer, and on which threads.
struct Written {
  std::mutex mutex;
  std::vector<std::wstring> lines;
  std::vector<std::thread::id> threads;
};

struct ListingCase {
  const char* what;
  ScriptedListing folders;
  ScriptedListing files;
  std::vector<std::wstring> lines;
};

ScriptedListing Entries(std::vector<ScriptedEntry> entries) { return {std::move(entries)}; }
ScriptedListing Ending(AsyncStatus status, std::vector<ScriptedEntry> entries = {}) {
  ScriptedListing listing{std::move(entries)};
  listing.status = status;
  return listing;
}
ScriptedListing NotStarting() {
  ScriptedListing listing;
  listing.start = E_FAIL;
  return listing;
}
ScriptedListing RefusingItsHandler(std::vector<ScriptedEntry> entries = {}) {
  ScriptedListing listing{std::move(entries)};
  listing.registration = E_ILLEGAL_DELEGATE_ASSIGNMENT;
  return listing;
}

const ListingCase kCases[] = {
    {"subfolders, then files, each in the view's order", Entries({{L"/f/b"}, {L"/f/a"}}), Entries({{L"/f/z"}}),
     {L"/f/b", L"/f/a", L"/f/z"}},
    {"an empty folder writes nothing", {}, {}, {}},
    {"subfolders and no files", Entries({{L"/f/only"}}), {}, {L"/f/only"}},
    {"files and no subfolders", {}, Entries({{L"/f/x"}, {L"/f/y"}}), {L"/f/x", L"/f/y"}},
    {"a listing that ends in error writes nothing for its group", Ending(AsyncStatus::Error, {{L"/f/ghost"}}),
     Entries({{L"/f/file"}}), {L"/f/file"}},
    {"a cancelled listing writes nothing for its group", Entries({{L"/f/dir"}}),
     Ending(AsyncStatus::Canceled, {{L"/f/ghost"}}), {L"/f/dir"}},
    {"a listing that cannot start writes nothing for its group", NotStarting(), Entries({{L"/f/file"}}),
     {L"/f/file"}},
    {"a refused handler writes nothing and does not wait for ever", RefusingItsHandler({{L"/f/ghost"}}),
     Entries({{L"/f/file"}}), {L"/f/file"}},
    {"an item the view refuses writes no line", Entries({{L"/f/a"}, {L"", true}, {L"/f/c"}}), {}, {L"/f/a", L"/f/c"}},
    {"an item with an empty path writes an empty line", {}, Entries({{L""}, {L"/f/z"}}), {L"", L"/f/z"}},
};

TEST(FolderListing, EachScriptedListingWritesExactlyItsLines) {
  for (bool later : {false, true}) {
    for (ListingCase c : kCases) {
      SCOPED_TRACE(std::string(c.what) + (later ? ", completing later on another thread" : ", completing at once"));
      c.folders.completes_later = c.files.completes_later = later;
      ComPtr<IStorageFolder> folder;
      folder.Attach(new FakeFolder(L"/f", c.folders, c.files));
      Written written;
      const ListingLineWriter writer = [&written](const wchar_t* line) {
        std::lock_guard lock(written.mutex);
        written.lines.emplace_back(line);
        written.threads.push_back(std::this_thread::get_id());
      };
      // A listing that waits for a handler nobody will call would block the test for ever.
      std::thread::id lister;
      auto listing = std::async(std::launch::async, [&] {
        lister = std::this_thread::get_id();
        ListFolderContents(folder, writer);
      });
      ASSERT_EQ(listing.wait_for(20s), std::future_status::ready);
      listing.get();
      EXPECT_EQ(written.lines, c.lines);
      for (std::thread::id thread : written.threads) EXPECT_EQ(thread == lister, !later);
    }
  }
}

TEST(FolderListing, ReleasesEveryReferenceItTook) {
  ComPtr<IStorageFolder> folder;
  folder.Attach(new FakeFolder(L"/f", Entries({{L"/f/a"}}), Entries({{L"/f/b"}})));
  ListFolderContents(folder, [](const wchar_t*) {});
  EXPECT_EQ(folder->AddRef(), 2u);  // only this test's reference, and the one just taken
  folder->Release();
}

}  // namespace
