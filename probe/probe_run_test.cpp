#include "probe/probe_run.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/posix/common/live_objects.h"
#include "probe/console_dialogue.h"
#include "platform/runtime_core.h"
#include "tests/doubles/scoped_environment.h"
#include "tests/doubles/scratch_dir.h"
#include "tests/doubles/scripted_storage.h"
#include "tests/e2e/transcript.h"

namespace {

// Runs the whole program in this (forked) process with standard input from /dev/null and
// standard output into `output`; exits 0 when the run left no live object and no runtime behind.
[[noreturn]] void RunInProcess(const std::string& output) {
  if (!std::freopen("/dev/null", "r", stdin) || !std::freopen(output.c_str(), "w", stdout)) std::_Exit(3);
  InstallJapaneseLocale();
  RunProbe({});
  ReleaseJapaneseLocale();
  std::fflush(stdout);
  ScriptedStorageClasses::nextLookup.Reset();  // the test's script and its folder are not the run's objects
  HSTRING_HEADER header;
  HSTRING id = nullptr;
  WindowsCreateStringReference(L"Windows.Storage.StorageFolder", 29, &header, &id);
  void* factory = nullptr;
  const bool runtime_released = RoGetActivationFactory(id, IActivationFactory::iid, &factory) == CO_E_NOTINITIALIZED;
  std::fprintf(stderr, "run ended, live objects %zu, runtime released %d\n", LiveObjectCount(), runtime_released);
  std::_Exit(LiveObjectCount() == 0 && runtime_released ? 0 : 2);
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
  EXPECT_EXIT(RunInProcess(output), testing::ExitedWithCode(0), "run ended");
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

}  // namespace
