/*
 * Tests folder resolution both against the real file system, inside a scratch folder, and against
 * scripted storage classes that hand out a lookup the test has prepared. The scripted cases vary
 * when the lookup finishes: either before its handler is registered, or later on a thread of its
 * own. They also vary how it ends, then check how often its results were asked for, which thread
 * invoked the handler, and which failure code reached the caller. Every test runs under a fixture
 * that compares the live object count at teardown with the count taken when the fixture was built.
 */
#include "storage/folder_resolution.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/posix/common/live_objects.h"
#include "tests/doubles/runtime_scope.h"
#include "tests/doubles/scoped_environment.h"
#include "tests/doubles/scratch_dir.h"
#include "tests/doubles/scripted_storage.h"
#include "tests/doubles/worker_idle.h"

namespace {

// Widens each byte to one wide character, which gives the same text only for ASCII input.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Every test leaves no live object behind, counted once the layer's worker has released all it
// held: a lookup's caller may go on while the worker still drops its references.
class FolderResolutionTest : public testing::Test {
 protected:
  void TearDown() override {
    // ASSERT ends the teardown here, so no count is compared while the worker may still hold
    // references.
    ASSERT_TRUE(WaitForWorkerIdle()) << "the worker did not finish its work";
    EXPECT_EQ(LiveObjectCount(), live_before_);
  }
  // Taken when the fixture is constructed, before the test body makes anything, so the baseline
  // excludes the test's own objects.
  std::size_t live_before_ = LiveObjectCount();
};

TEST_F(FolderResolutionTest, RealFolderIsFoundAndReportsItsNormalisedPath) {
  RuntimeScope runtime;
  ScratchDir dir;
  dir.MakeDir("x/y");
  // The doubled slash, the "." segment, the "y/.." step and the trailing slash must all collapse
  // to the plain "/x/y" the next check expects.
  StorageFolderRef folder = ResolveFolderFromPath(Wide(dir.path()) + L"//x/./y/../y/");
  ASSERT_TRUE(folder);
  EXPECT_EQ(GetItemPathText(folder), Wide(dir.path()) + L"/x/y");
}

TEST_F(FolderResolutionTest, AnythingButAnOpenableDirectoryGivesAnEmptyReference) {
  RuntimeScope runtime;
  ScratchDir dir;
  dir.MakeFile("file");
  // Covers an empty path, a drive-letter path, a relative one, a missing entry, a regular file and
  // a path made of escaped wide characters; each must give an empty reference.
  for (const std::wstring& path : {std::wstring(), std::wstring(L"C:\\Windows"), std::wstring(L"relative"),
                                  Wide(dir / "missing"), Wide(dir / "file"), std::wstring(L"/\xDCFF\xD800")}) {
    // Streaming the path names the failing case in the message.
    EXPECT_FALSE(ResolveFolderFromPath(path)) << path;
  }
}

// No RuntimeScope here, so both calls must fail even though the directory exists.
TEST_F(FolderResolutionTest, WithoutTheRuntimeNothingResolves) {
  ScratchDir dir;
  EXPECT_FALSE(ResolveFolderFromPath(Wide(dir.path())));
  EXPECT_FALSE(ResolveMusicLibrary());
}

TEST_F(FolderResolutionTest, OnlyACompletedLookupIsAskedForItsFolder) {
  RuntimeScope runtime;
  ScriptedStorageClasses classes;
  using Timing = ScriptedLookup::Timing;
  // Two timings by three endings: six runs, each with a fresh lookup and folder.
  for (Timing timing : {Timing::FinishedBeforeRegistration, Timing::FinishesLaterOnItsOwnThread}) {
    for (AsyncStatus status : {AsyncStatus::Error, AsyncStatus::Canceled, AsyncStatus::Completed}) {
      ComPtr<IStorageFolder> folder;
      folder.Attach(new FakeFolder(L"/scripted"));
      ComPtr<ScriptedLookup> lookup;
      lookup.Attach(new ScriptedLookup(timing, status, folder));
      ScriptedStorageClasses::nextLookup = lookup;
      StorageFolderRef result = ResolveFolderFromPath(L"/anything");
      // Waits for the lookup's own thread, if it has one, so the counters and the invoking thread
      // read below are final.
      lookup->Join();
      if (status == AsyncStatus::Completed) {
        EXPECT_EQ(result.Get(), folder.Get());
        EXPECT_EQ(lookup->get_results_calls.load(), 1);
      } else {
        EXPECT_FALSE(result);
        EXPECT_EQ(lookup->get_results_calls.load(), 0);
      }
      const bool on_this_thread = lookup->invoked_on == std::this_thread::get_id();
      // Finishing before registration means the handler runs during registration on the calling
      // thread; otherwise it runs on the lookup's thread.
      EXPECT_EQ(on_this_thread, timing == Timing::FinishedBeforeRegistration);
      // Cleared so a later resolution cannot be handed this lookup, and so its reference is gone
      // before teardown counts.
      ScriptedStorageClasses::nextLookup.Reset();
    }
  }
}

// Every lookup's end reaches the caller: one that never answered is not a folder with no reason.
TEST_F(FolderResolutionTest, ALookupThatNeverAnsweredSaysWhy) {
  RuntimeScope runtime;
  ScriptedStorageClasses classes;
  // Starting at S_OK makes the E_FAIL check prove the call wrote the code.
  HRESULT failure = S_OK;
  EXPECT_FALSE(ResolveFolderFromPath(L"/anything", &failure));  // no lookup to hand out: it cannot start
  EXPECT_EQ(failure, E_FAIL);

  ComPtr<IStorageFolder> folder;
  folder.Attach(new FakeFolder(L"/refused"));
  ComPtr<ScriptedLookup> lookup;
  lookup.Attach(new ScriptedLookup(ScriptedLookup::Timing::FinishedBeforeRegistration, AsyncStatus::Completed, folder));
  // The lookup itself completed with a folder, yet a refused registration must reach the caller as
  // that error and no folder.
  lookup->registration = E_ILLEGAL_DELEGATE_ASSIGNMENT;
  ScriptedStorageClasses::nextLookup = lookup;
  EXPECT_FALSE(ResolveFolderFromPath(L"/refused", &failure));
  EXPECT_EQ(failure, E_ILLEGAL_DELEGATE_ASSIGNMENT);

  lookup.Attach(new ScriptedLookup(ScriptedLookup::Timing::FinishedBeforeRegistration, AsyncStatus::Completed,
                                   ComPtr<IStorageFolder>()));
  ScriptedStorageClasses::nextLookup = lookup;
  EXPECT_FALSE(ResolveFolderFromPath(L"/empty", &failure));  // completed, yet no folder came
  // A completed lookup with no folder is reported as E_POINTER.
  EXPECT_EQ(failure, E_POINTER);
  ScriptedStorageClasses::nextLookup.Reset();
}

TEST_F(FolderResolutionTest, HandlerReleasedAfterTheWaitHasReturnedTouchesNothing) {
  RuntimeScope runtime;
  ScriptedStorageClasses classes;
  ComPtr<IStorageFolder> folder;
  folder.Attach(new FakeFolder(L"/late"));
  ComPtr<ScriptedLookup> lookup;
  // keepHandler lets the handler outlive the wait, so the test checks that releasing it later
  // writes to nothing of the finished call.
  lookup.Attach(new ScriptedLookup(ScriptedLookup::Timing::FinishesLaterOnItsOwnThread, AsyncStatus::Completed,
                                   folder, /*keepHandler=*/true));
  ScriptedStorageClasses::nextLookup = lookup;
  EXPECT_TRUE(ResolveFolderFromPath(L"/late"));  // its latch and slot are gone now
  lookup->Join();
  lookup->DropHandler();  // the last reference: the handler is destroyed here
}

TEST_F(FolderResolutionTest, EachResolutionIsItsOwnLookup) {
  RuntimeScope runtime;
  ScriptedStorageClasses classes;
  ComPtr<IStorageFolder> folder;
  folder.Attach(new FakeFolder(L"/same"));
  for (int i = 0; i < 2; ++i) {
    ComPtr<ScriptedLookup> lookup;
    lookup.Attach(new ScriptedLookup(ScriptedLookup::Timing::FinishedBeforeRegistration, AsyncStatus::Completed,
                                     folder));
    ScriptedStorageClasses::nextLookup = lookup;
    EXPECT_TRUE(ResolveFolderFromPath(L"/same"));
    EXPECT_EQ(lookup->get_results_calls.load(), 1);
  }
  // Two resolutions made two factories and started two lookups: nothing is reused between calls.
  EXPECT_EQ(ScriptedStorageClasses::factories_made.load(), 2);
  EXPECT_EQ(ScriptedStorageClasses::lookups_started.load(), 2);
}

TEST_F(FolderResolutionTest, MusicLibraryIsWhateverTheRuntimeHandsOut) {
  RuntimeScope runtime;
  ScriptedStorageClasses classes;
  EXPECT_FALSE(ResolveMusicLibrary());
  ScriptedStorageClasses::music.Attach(new FakeFolder(L"/music"));
  StorageFolderRef music = ResolveMusicLibrary();
  EXPECT_EQ(music.Get(), ScriptedStorageClasses::music.Get());
}

TEST_F(FolderResolutionTest, AnEmptyPathGivesEmptyTextNeverNull) {
  ComPtr<IStorageFolder> folder;
  folder.Attach(new FakeFolder(L""));
  EXPECT_EQ(GetItemPathText(folder), L"");
  // An empty reference also gives empty text.
  EXPECT_EQ(GetItemPathText(ComPtr<IStorageFolder>()), L"");
}

TEST_F(FolderResolutionTest, RealMusicLibraryFollowsHome) {
  RuntimeScope runtime;
  ScratchDir home;
  ScopedEnvironment environment;
  environment.Set("HOME", home.path());
  // ScopedEnvironment puts both variables back when the test ends, however it ends.
  environment.Unset("XDG_CONFIG_HOME");
  EXPECT_FALSE(ResolveMusicLibrary());  // no Music folder yet
  home.MakeDir("Music");
  StorageFolderRef music = ResolveMusicLibrary();
  ASSERT_TRUE(music);
  EXPECT_EQ(GetItemPathText(music), Wide(home / "Music"));
}

}  // namespace
