// The real binary confined by bubblewrap: what it reports must be exactly the sandbox's view.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/doubles/scratch_dir.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/report_summary.h"
#include "tests/e2e/transcript.h"
#include "tests/doubles/skip_for.h"

namespace {

using namespace transcript;

// Checked in SetUp so that a machine without bubblewrap skips these tests instead of failing them.
constexpr char kBwrap[] = "/usr/bin/bwrap";

// The confinement: system folders read-only, a private /tmp holding the prepared TEMP, a
// prepared home read-only, no network, no other process; the program runs as an unprivileged
// user (nobody, when the test runs as root).
std::vector<std::string> SandboxCommand(const ScratchDir& scratch, const std::string& binary) {
  std::vector<std::string> command;
  // As root, setpriv drops to uid and gid 65534 and then runs bwrap, so bwrap and the program both
  // run as that unprivileged user; it stays in front of bwrap's arguments.
  if (geteuid() == 0) command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  // --clearenv drops every inherited variable, so the program sees only the five set here. The
  // /bin, /lib and /lib64 links give the usual paths inside a root that maps only /usr.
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

// The prepared folders, the binary where the unprivileged user can run it, and the confinement.
class SandboxE2eTest : public testing::Test {
 protected:
  void SetUp() override {
    if (access(kBwrap, X_OK) != 0) SKIP_FOR(Precondition::kBubblewrap, "bubblewrap is not installed");
    scratch_.MakeDir("windows/system32");
    scratch_.MakeFile("windows/win.ini");
    scratch_.MakeDir("temp/cache");
    scratch_.MakeFile("temp/build.log");
    scratch_.MakeDir("home/Music/album");
    scratch_.MakeFile("home/Music/track01.flac");
    scratch_.MakeDir("home/.local/share/Packages/Quorvendal/AC/LocalState");
    scratch_.MakeFile("home/.local/share/Packages/Quorvendal/AC/settings.dat");
    // Mode 0 together with the unprivileged user makes the folder mapped but unreadable, which
    // gives the EACCES case.
    const std::string secret = scratch_.MakeDir("home/private");
    scratch_.MakeFile("home/private/secret.txt");
    chmod(secret.c_str(), 0);
    // A copy with mode 0755 that the unprivileged user can run. It is bound read-only at
    // /app/storage-probe.
    const std::string binary = scratch_ / "storage-probe";
    std::filesystem::copy_file(STORAGE_PROBE_BINARY, binary);
    chmod(binary.c_str(), 0755);
    // Only the wrapper outside sees this PATH, because --clearenv empties the environment inside.
    options_.environment = {"PATH=/usr/bin:/bin"};
    options_.wrapper = SandboxCommand(scratch_, binary);
    // A trial run of /bin/true under the same confinement. It tells a machine that refuses
    // namespaces apart from a fault of the program under test.
    const RunResult probe = RunProgram("/bin/true", options_);
    if (probe.exit_status != 0) {
      SKIP_FOR(Precondition::kBubblewrap, "this machine refuses the sandbox (user namespaces?): " << probe.errors);
    }
  }

  ScratchDir scratch_;
  RunOptions options_;
};

TEST_F(SandboxE2eTest, AConfinedRunReportsExactlyWhatTheSandboxShows) {
  const RunResult result = RunProgram("/app/storage-probe", options_);
  const std::string profile = "/home/user/.local/share/Packages/Quorvendal/AC";
  // Both locations outside the sandbox give a section with no path. The system drive's listing is
  // the sandbox root, sorted: app, bin, dev, home, lib, lib64, proc, tmp, usr, windows. It holds
  // nothing else from the host.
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

// The report says why each location the sandbox withholds is not obtained, and gives every name
// back byte for byte, also one that is not UTF-8.
TEST_F(SandboxE2eTest, TheReportSaysWhyTheSandboxWithholdsALocation) {
  // The temp folder is bound at run time, so this file, made after SetUp, shows as /tmp/work/odd
  // followed by bytes that are not UTF-8.
  scratch_.MakeFile("temp/odd\xFF\xE9.bin");
  // One path is a file and so gives ENOTDIR. The other lies inside the unreadable folder and so
  // gives EACCES, although it exists.
  options_.arguments = {"--json", "/home/user/Music/track01.flac", "/home/user/private/secret.txt"};
  const RunResult result = RunProgram("/app/storage-probe", options_);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.exit_status, 0);
  const RunResult summary = SummariseReport(result.output);
  // A report the reader rejects stops the test here, with the raw JSON printed.
  ASSERT_EQ(summary.exit_status, 0) << summary.errors << result.output;
  auto location = [&](const std::string& label) {
    // The leading newline means the match is a whole label line. An indented "  file:" entry with
    // the same text never matches.
    const std::size_t line = summary.output.find("\n" + label + "\n");  // a label, not a listed file
    if (line == std::string::npos) return std::string("<missing>");
    const std::size_t at = line + 1;
    // The block runs up to the end of the first "obtained" line after the label, which holds the
    // verdict.
    const std::size_t next = summary.output.find("\n", summary.output.find("  obtained: ", at));
    return summary.output.substr(at, next + 1 - at);
  };
  // The verdict gives the errno name, a code and the message on one line.
  EXPECT_EQ(location("ProgramFiles"),
            "ProgramFiles\n  source: environment variable=ProgramFiles\n  path: /opt/programs\n"
            "  normalised: /opt/programs\n  obtained: no ENOENT 0x80070002 No such file or directory\n");  // not mapped
  EXPECT_EQ(location("ユーザーフォルダ"),
            "ユーザーフォルダ\n  source: environment variable=USERPROFILE\n  path: /home/user/private\n"
            "  normalised: /home/user/private\n"
            "  obtained: no EACCES 0x80070005 Permission denied\n");  // mapped, unreadable
  EXPECT_EQ(location("/home/user/Music/track01.flac"),
            "/home/user/Music/track01.flac\n  source: command-line\n  path: /home/user/Music/track01.flac\n"
            "  normalised: /home/user/Music/track01.flac\n  obtained: no ENOTDIR 0x8007010B Not a directory\n");
  EXPECT_EQ(location("/home/user/private/secret.txt"),
            "/home/user/private/secret.txt\n  source: command-line\n  path: /home/user/private/secret.txt\n"
            "  normalised: /home/user/private/secret.txt\n  obtained: no EACCES 0x80070005 Permission denied\n");
  // The three entries must be adjacent and in this order. The odd name is compared byte for byte
  // as the reader gives it.
  EXPECT_NE(summary.output.find("  subfolder: /tmp/work/cache\n  file: /tmp/work/build.log\n"
                                "  file: /tmp/work/odd\xFF\xE9.bin\n"),
            std::string::npos)
      << summary.output;
}

}  // namespace
