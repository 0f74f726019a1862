#include "probe/probe_run.h"

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/live_objects.h"
#include "platform/posix/storage/storage_items.h"
#include "platform/runtime_core.h"
#include "tests/doubles/scoped_environment.h"
#include "tests/doubles/scratch_dir.h"
#include "tests/doubles/scripted_storage.h"
#include "tests/e2e/transcript.h"

namespace {

// Runs the whole program in this (forked) process with standard input from /dev/null and
// standard output into `output`; exits 0 when the run left no live object and no runtime behind.
[[noreturn]] void RunInProcess(const std::string& output, bool report = false) {
  if (!std::freopen("/dev/null", "r", stdin) || !std::freopen(output.c_str(), "w", stdout)) std::_Exit(3);
  const wchar_t* const arguments[] = {L"storage-probe", report ? L"--json" : nullptr, nullptr};
  const int status = RunProbe(report ? 2 : 1, arguments);
  std::fflush(stdout);
  ScriptedStorageClasses::nextLookup.Reset();  // the test's script and its folder are not the run's objects
  HSTRING_HEADER header;
  HSTRING id = nullptr;
  WindowsCreateStringReference(L"Windows.Storage.StorageFolder", 29, &header, &id);
  void* factory = nullptr;
  const bool runtime_released = RoGetActivationFactory(id, IActivationFactory::iid, &factory) == CO_E_NOTINITIALIZED;
  std::fprintf(stderr, "status %d, live objects %zu, runtime released %d\n", status, LiveObjectCount(),
               runtime_released);
  std::_Exit(status == 0 && LiveObjectCount() == 0 && runtime_released ? 0 : 2);
}

// Whether a location is listed is decided by its folder alone: a folder whose path text is empty
// shows the marker in its prompt, and is still listed, with no failure line.
TEST(ProbeRunDeathTest, AFolderWithAnEmptyPathIsStillListed) {
  using namespace transcript;
  ScratchDir dir;
  ScopedEnvironment environment;
  environment.Set("HOME", dir / "nowhere");
  environment.Set("SystemDrive", "C:");
  environment.Unset("XDG_DATA_HOME");
  ScriptedStorageClasses classes;  // no lookup by path succeeds; the Music library is scripted
  ScriptedStorageClasses::music.Attach(new FakeFolder(L"", {{{L"/m/album"}}}, {{{L"/m/track"}}}));
  const std::string output = dir / "output";
  EXPECT_EXIT(RunInProcess(output), testing::ExitedWithCode(0), "status 0");
  EXPECT_EQ(ScratchDir::ReadFile(output), AllFailing(kSystemRoot, kTemp) + Prompt(kMusic, kMarker) + "/m/album\n/m/track\n\n" +
                                  AllFailing(kSystemDrive) + kClosing);
}

TEST(ProbeRunDeathTest, WholeRunLeavesNoLiveObjectBehind) {
  ScratchDir dir;
  dir.MakeDir("home/Music/album");
  dir.MakeFile("home/Music/track");
  dir.MakeDir("home/.local/share/Packages/Quorvendal/AC/LocalState");
  dir.MakeDir("temp/sub");
  dir.MakeFile("temp/file");
  ScopedEnvironment environment;
  environment.Set("HOME", dir / "home");
  environment.Set("TEMP", dir / "temp");
  environment.Set("USERPROFILE", dir / "home");
  environment.Set("SystemRoot", dir / "missing");
  environment.Unset("ProgramFiles");
  environment.Unset("XDG_CONFIG_HOME");
  environment.Unset("XDG_DATA_HOME");
  environment.Set("SystemDrive", "C:");
  const std::string output = dir / "output";
  EXPECT_EXIT(RunInProcess(output), testing::ExitedWithCode(0), "live objects 0, runtime released 1");

  const std::string text = ScratchDir::ReadFile(output);
  const std::string temp = dir / "temp";
  EXPECT_NE(text.find("Enter押下で実行" + temp + "/sub\n" + temp + "/file\n\n"), std::string::npos) << text;
  EXPECT_NE(text.find("/Packages/Quorvendal/AC/LocalState\n"), std::string::npos) << text;
}

// A listing that fails after its folder was obtained says so in the report, with its reason: an
// empty folder and a failed listing never look alike. The dialogue keeps its text.
TEST(ProbeRunDeathTest, AFailedListingIsReportedWithItsReason) {
  const struct {
    const char* what;
    ScriptedListing folders, files;
    std::string expected;  // the listings and their failure, as every location shows them
  } cases[] = {
      {"the subfolders' listing ends in error",
       [] {
         ScriptedListing listing;
         listing.status = AsyncStatus::Error;
         listing.error = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
         return listing;
       }(),
       {{{L"/scripted/file"}}},
       "      \"subfolders\": [],\n      \"files\": [\n        \"/scripted/file\"\n      ],\n"
       "      \"listing_failure\": {\"listing\": \"subfolders\", \"error\": \"ENOENT\", "
       "\"message\": \"No such file or directory\", \"result\": \"0x80070002\"},\n"},
      {"the files' listing refuses its handler",
       {{{L"/scripted/dir"}}},
       [] {
         ScriptedListing listing;
         listing.registration = E_ILLEGAL_DELEGATE_ASSIGNMENT;
         return listing;
       }(),
       "      \"subfolders\": [\n        \"/scripted/dir\"\n      ],\n      \"files\": [],\n"
       "      \"listing_failure\": {\"listing\": \"files\", \"error\": null, "
       "\"message\": \"the runtime refused the completion handler\", \"result\": \"0x80000018\"},\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.MakeDir("home/.local/share/Packages/Quorvendal/AC");  // so that the profile has a path too
    ScopedEnvironment environment;
    environment.Set("HOME", dir / "home");
    environment.Unset("XDG_DATA_HOME");
    environment.Unset("XDG_CONFIG_HOME");
    ScriptedStorageClasses classes;  // every lookup by path gives the scripted folder
    ComPtr<IStorageFolder> folder;
    folder.Attach(new FakeFolder(L"/scripted", c.folders, c.files));
    ScriptedStorageClasses::nextLookup.Attach(
        new ScriptedLookup(ScriptedLookup::Timing::FinishedBeforeRegistration, AsyncStatus::Completed, folder));
    const std::string output = dir / "output";
    EXPECT_EXIT(RunInProcess(output, /*report=*/true), testing::ExitedWithCode(0), "status 0");
    const std::string report = ScratchDir::ReadFile(output);
    std::size_t found = 0;
    for (std::size_t at = report.find(c.expected); at != std::string::npos; at = report.find(c.expected, at + 1)) {
      ++found;
    }
    EXPECT_EQ(found, 7u) << report;  // the seven locations, all obtained
  }
}

// A folder of the layer's own, made unreadable after its lookup, fails its listing, and the
// report says why: each listing asks for read permission again. Run as nobody (this thread and
// the layer's worker it starts), since root reads anything.
TEST(ProbeRunDeathTest, AFolderMadeUnreadableAfterItsLookupReportsItsListingFailure) {
  ScratchDir dir;
  dir.MakeDir("home/.local/share/Packages/Quorvendal/AC");  // so that the profile has a path too
  dir.MakeFile("locked/file");
  const std::string locked = dir / "locked";
  const std::string output = dir.MakeFile("output");
  chmod(output.c_str(), 0666);  // the run writes it as the user nobody
  ScopedEnvironment environment;
  environment.Set("HOME", dir / "home");
  environment.Unset("XDG_DATA_HOME");
  environment.Unset("XDG_CONFIG_HOME");
  ScriptedStorageClasses classes;  // every lookup by path gives the folder opened below
  EXPECT_EXIT(
      {
        ComPtr<IStorageFolder> folder;
        if (platform_posix::OpenFolder(locked, folder.GetAddressOf()) != S_OK) std::_Exit(3);
        chmod(locked.c_str(), 0);
        if (geteuid() == 0) setfsuid(65534);
        ScriptedStorageClasses::nextLookup.Attach(
            new ScriptedLookup(ScriptedLookup::Timing::FinishedBeforeRegistration, AsyncStatus::Completed, folder));
        folder.Reset();
        RunInProcess(output, /*report=*/true);
      },
      testing::ExitedWithCode(0), "status 0");
  const std::string report = ScratchDir::ReadFile(output);
  const std::string expected =
      "      \"subfolders\": [],\n      \"files\": [],\n"
      "      \"listing_failure\": {\"listing\": \"subfolders\", \"error\": \"EACCES\", "
      "\"message\": \"Permission denied\", \"result\": \"0x80070005\"},\n";
  std::size_t found = 0;
  for (std::size_t at = report.find(expected); at != std::string::npos; at = report.find(expected, at + 1)) ++found;
  EXPECT_EQ(found, 7u) << report;  // the seven locations, all obtained
}

}  // namespace
