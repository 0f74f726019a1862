// The real binary confined by bubblewrap: what it reports must be exactly the sandbox's view.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/doubles/scratch_dir.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/transcript.h"

namespace {

using namespace transcript;

constexpr char kBwrap[] = "/usr/bin/bwrap";

// The confinement: system folders read-only, a private /tmp holding the prepared TEMP, a
// prepared home read-only, no network, no other process; the program runs as an unprivileged
// user (nobody, when the test runs as root).
std::vector<std::string> SandboxCommand(const ScratchDir& scratch, const std::string& binary) {
  std::vector<std::string> command;
  if (geteuid() == 0) command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  const std::vector<std::string> bwrap = {
      kBwrap, "--unshare-all", "--die-with-parent", "--clearenv",
      "--ro-bind", "/usr", "/usr",
      "--symlink", "usr/bin", "/bin", "--symlink", "usr/lib", "/lib", "--symlink", "usr/lib64", "/lib64",
      "--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp",
      "--ro-bind", scratch / "windows", "/windows",
      "--bind", scratch / "temp", "/tmp/work",
      "--ro-bind", scratch / "home", "/home/user",
      "--ro-bind", binary, "/app/storage-probe",
      "--setenv", "HOME", "/home/user",
      "--setenv", "SystemRoot", "/windows",
      "--setenv", "ProgramFiles", "/opt/programs",        // not mapped into the sandbox
      "--setenv", "TEMP", "/tmp/work",
      "--setenv", "USERPROFILE", "/home/user/private"};   // mapped, but unreadable
  command.insert(command.end(), bwrap.begin(), bwrap.end());
  return command;
}

TEST(SandboxE2eTest, AConfinedRunReportsExactlyWhatTheSandboxShows) {
  if (access(kBwrap, X_OK) != 0) GTEST_SKIP() << "bubblewrap is not installed";
  ScratchDir scratch;
  scratch.MakeDir("windows/system32");
  scratch.MakeFile("windows/win.ini");
  scratch.MakeDir("temp/cache");
  scratch.MakeFile("temp/build.log");
  scratch.MakeDir("home/Music/album");
  scratch.MakeFile("home/Music/track01.flac");
  scratch.MakeDir("home/.local/share/Packages/Quorvendal/AC/LocalState");
  scratch.MakeFile("home/.local/share/Packages/Quorvendal/AC/settings.dat");
  const std::string secret = scratch.MakeDir("home/private");
  scratch.MakeFile("home/private/secret.txt");
  chmod(secret.c_str(), 0);
  const std::string binary = scratch / "storage-probe";
  std::filesystem::copy_file(STORAGE_PROBE_BINARY, binary);
  chmod(binary.c_str(), 0755);

  RunOptions options;
  options.environment = {"PATH=/usr/bin:/bin"};
  options.wrapper = SandboxCommand(scratch, binary);
  const RunResult probe = RunProgram("/bin/true", options);
  if (probe.exit_status != 0) {
    GTEST_SKIP() << "this machine refuses the sandbox (user namespaces?): " << probe.errors;
  }

  const RunResult result = RunProgram("/app/storage-probe", options);
  const std::string profile = "/home/user/.local/share/Packages/Quorvendal/AC";
  EXPECT_EQ(result.output,
            Section(kSystemRoot, "/windows", {"/windows/system32", "/windows/win.ini"}) +
                Section(kProgramFiles, std::nullopt, {}) +
                Section(kSandbox, profile, {profile + "/LocalState", profile + "/settings.dat"}) +
                Section(kTemp, "/tmp/work", {"/tmp/work/cache", "/tmp/work/build.log"}) +
                Section(kMusic, "/home/user/Music", {"/home/user/Music/album", "/home/user/Music/track01.flac"}) +
                Section(kSystemDrive, "/",
                        {"/app", "/bin", "/dev", "/home", "/lib", "/lib64", "/proc", "/tmp", "/usr", "/windows"}) +
                Section(kUserProfile, std::nullopt, {}) + kClosing);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.exit_status, 0);
}

}  // namespace
