/*
 * Runs each scripted case's ListSubfolders then ListFiles on a thread of its own under a time
 * limit, checking the lines written, both codes and which thread wrote them; each case runs once
 * completing at once and once completing later on another thread.
 */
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
  // Later completions write from the platform's thread, so the lines and thread ids are guarded.
  std::mutex mutex;
  std::vector<std::wstring> lines;
  std::vector<std::thread::id> threads;
};

// A fake folder's two scripted listings, the lines both together must write in order, and each
// listing's expected code.
struct ListingCase {
  const char* what;
  ScriptedListing folders;
  ScriptedListing files;
  std::vector<std::wstring> lines;
  HRESULT folders_result = S_OK;  // what each listing says of itself
  HRESULT files_result = S_OK;
};

// The code a failed listing gives in the cases, to check it is passed on unchanged rather than
// replaced.
constexpr HRESULT kGone = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

ScriptedListing Entries(std::vector<ScriptedEntry> entries) { return {std::move(entries)}; }
// A listing that ends with `status`, reporting `error` as its code; the entries it holds are never
// expected to be written.
ScriptedListing Ending(AsyncStatus status, std::vector<ScriptedEntry> entries = {}, HRESULT error = E_FAIL) {
  ScriptedListing listing{std::move(entries)};
  listing.status = status;
  listing.error = error;
  return listing;
}
// A listing whose start is refused, so no operation exists to wait on.
ScriptedListing NotStarting() {
  ScriptedListing listing;
  listing.start = E_ACCESSDENIED;
  return listing;
}
// A listing whose handler registration is refused, so no handler will ever set the latch.
ScriptedListing RefusingItsHandler(std::vector<ScriptedEntry> entries = {}) {
  ScriptedListing listing{std::move(entries)};
  listing.registration = E_ILLEGAL_DELEGATE_ASSIGNMENT;
  return listing;
}

// Traced case: a listing ending in Error with S_OK as its code writes nothing for the subfolders
// and reports E_FAIL, while the files still give "/f/file".
const ListingCase kCases[] = {
    {"subfolders, then files, each in the view's order", Entries({{L"/f/b"}, {L"/f/a"}}), Entries({{L"/f/z"}}),
     {L"/f/b", L"/f/a", L"/f/z"}},
    {"an empty folder writes nothing and is whole", {}, {}, {}},
    {"subfolders and no files", Entries({{L"/f/only"}}), {}, {L"/f/only"}},
    {"files and no subfolders", {}, Entries({{L"/f/x"}, {L"/f/y"}}), {L"/f/x", L"/f/y"}},
    {"a listing that ends in error writes nothing for its group and gives its code",
     Ending(AsyncStatus::Error, {{L"/f/ghost"}}, kGone), Entries({{L"/f/file"}}), {L"/f/file"}, kGone},
    {"a listing that ends in error without a code still fails", Ending(AsyncStatus::Error, {}, S_OK),
     Entries({{L"/f/file"}}), {L"/f/file"}, E_FAIL},
    {"a cancelled listing writes nothing for its group", Entries({{L"/f/dir"}}),
     Ending(AsyncStatus::Canceled, {{L"/f/ghost"}}), {L"/f/dir"}, S_OK, E_FAIL},
    {"a listing that cannot start writes nothing for its group", NotStarting(), Entries({{L"/f/file"}}),
     {L"/f/file"}, E_ACCESSDENIED},
    {"a refused handler writes nothing and does not wait for ever", RefusingItsHandler({{L"/f/ghost"}}),
     Entries({{L"/f/file"}}), {L"/f/file"}, E_ILLEGAL_DELEGATE_ASSIGNMENT},
    {"an item the view refuses writes no line, and the listing is not whole",
     Entries({{L"/f/a"}, {L"", true}, {L"/f/c"}}), {}, {L"/f/a", L"/f/c"}, E_FAIL},
    {"an item with an empty path writes an empty line", {}, Entries({{L""}, {L"/f/z"}}), {L"", L"/f/z"}},
};

TEST(FolderListing, EachScriptedListingWritesExactlyItsLines) {
  // Every case runs twice, so each outcome is checked both when the handler runs on the
  // registering thread and when it runs later.
  for (bool later : {false, true}) {
    for (ListingCase c : kCases) {
      SCOPED_TRACE(std::string(c.what) + (later ? ", completing later on another thread" : ", completing at once"));
      c.folders.completes_later = c.files.completes_later = later;
      ComPtr<IStorageFolder> folder;
      // Attach takes over the reference from new without adding one.
      folder.Attach(new FakeFolder(L"/f", c.folders, c.files));
      Written written;
      const ListingLineWriter writer = [&written](const wchar_t* line) {
        std::lock_guard lock(written.mutex);
        written.lines.emplace_back(line);
        written.threads.push_back(std::this_thread::get_id());
      };
      // A listing that waits for a handler nobody will call would block the test for ever.
      std::thread::id lister;
      HRESULT folders_result = S_OK, files_result = S_OK;
      // Listing off the test's thread lets a wait that never ends fail the test instead of hanging
      // it.
      auto listing = std::async(std::launch::async, [&] {
        lister = std::this_thread::get_id();
        folders_result = ListSubfolders(folder, writer);
        files_result = ListFiles(folder, writer);
      });
      ASSERT_EQ(listing.wait_for(20s), std::future_status::ready);
      listing.get();
      EXPECT_EQ(written.lines, c.lines);
      EXPECT_EQ(folders_result, c.folders_result);
      EXPECT_EQ(files_result, c.files_result);
      // Completing at once, every line comes from the lister's thread; completing later, none
      // does.
      for (std::thread::id thread : written.threads) EXPECT_EQ(thread == lister, !later);
    }
  }
}

TEST(FolderListing, TheDialoguesListingWritesBothGroupsWhateverEitherSays) {
  ComPtr<IStorageFolder> folder;
  // The subfolders end in error with kGone while the files complete, so only the file's line is
  // expected.
  folder.Attach(new FakeFolder(L"/f", Ending(AsyncStatus::Error, {{L"/f/ghost"}}, kGone), Entries({{L"/f/file"}})));
  std::vector<std::wstring> lines;
  ListFolderContents(folder, [&lines](const wchar_t* line) { lines.emplace_back(line); });
  EXPECT_EQ(lines, std::vector<std::wstring>{L"/f/file"});
}

TEST(FolderListing, ReleasesEveryReferenceItTook) {
  ComPtr<IStorageFolder> folder;
  folder.Attach(new FakeFolder(L"/f", Entries({{L"/f/a"}}), Entries({{L"/f/b"}})));
  ListFolderContents(folder, [](const wchar_t*) {});
  EXPECT_EQ(folder->AddRef(), 2u);  // only this test's reference, and the one just taken
  folder->Release();
}

}  // namespace
