// Where a try would act, the kernel's access check decides a refusal, from the real binary as
// nobody: devices, FIFOs and sockets (never opened), and files on an overlay the test mounts.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/doubles/skip_for.h"
#include "tests/doubles/waiting_writer.h"
#include "tests/e2e/probe_fixture.h"
#include "tests/e2e/report_summary.h"
#include "tests/e2e/scan_checked.h"

namespace {

constexpr char kRefused[] = "no EACCES/permissions Permission denied";
constexpr char kDeviceAllowed[] =
    "unknown null the access check allows it; not tried: opening a device can act on the device";
constexpr char kFifoAllowed[] =
    "unknown null the access check allows it; not tried: opening a FIFO would wake a process waiting on its other end";
constexpr char kSocketAllowed[] =
    "unknown null the access check allows it; not tried: a socket is connected to, not opened";

class AccessCheckE2eTest : public ProbeFixture {
 protected:
  void SetUp() override {
    if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "to make devices and run as another user");
  }

  // Runs the binary for any user as nobody in the scratch folder with `arguments` and `input`.
  RunResult AsNobody(std::vector<std::string> arguments, const std::string& input = "",
                     std::vector<std::string> wrapper = {}) const {
    RunOptions options;
    options.environment = Environment();
    options.arguments = std::move(arguments);
    options.input = input;
    options.drop_root = true;
    options.wrapper = std::move(wrapper);
    options.working_dir = scratch_.path();
    return RunProgram(BinaryForAnyUser(), options);
  }

  // A socket bound at `path` with `mode`; the test's end is closed, the name stays.
  static void MakeSocket(const std::string& path, mode_t mode) {
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(sock);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }
};

// Nothing of a device, FIFO or socket is opened; the access check refuses nobody both rights of a
// root-owned 0600 one (false, with the cause) and allows them on a 0666 one, which stays unknown
// and says so: in the report, the summary, a scan and a policy's exact lines alike.
TEST_F(AccessCheckE2eTest, DevicesFifosAndSocketsAreRefusedWhereTheAccessCheckRefuses) {
  const std::string folder = scratch_.MakeDir("d");
  for (const auto& [name, mode] : {std::pair{"dev600", 0600}, std::pair{"dev666", 0666}}) {
    const std::string device = folder + "/" + name;
    if (mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
      SKIP_FOR(Precondition::kRoot, "this machine refuses root a device node");
    }
    ASSERT_EQ(chmod(device.c_str(), mode), 0);
  }
  for (const auto& [name, mode] : {std::pair{"fifo600", 0600}, std::pair{"fifo666", 0666}}) {
    ASSERT_EQ(mkfifo((folder + "/" + name).c_str(), 0600), 0);
    ASSERT_EQ(chmod((folder + "/" + name).c_str(), mode), 0);
  }
  MakeSocket(folder + "/sock600", 0600);
  MakeSocket(folder + "/sock666", 0666);
  WaitingWriter writer(folder + "/fifo666"), other_writer(folder + "/fifo600");
  ASSERT_TRUE(writer.blocked() && other_writer.blocked());

  const std::vector<std::string> names = {"dev600", "dev666", "fifo600", "fifo666", "sock600", "sock666"};
  std::vector<std::string> paths = {"--json", "--given-only"};
  for (const std::string& name : names) paths.push_back(folder + "/" + name);
  const RunResult json = AsNobody(paths);
  ASSERT_EQ(json.exit_status, 0) << json.errors;
  const RunResult summary = SummariseReport(json.output, /*access=*/true);
  ASSERT_EQ(summary.exit_status, 0) << summary.errors;
  const std::string expected[][2] = {{kRefused, kRefused}, {kDeviceAllowed, kDeviceAllowed},
                                     {kRefused, kRefused}, {kFifoAllowed, kFifoAllowed},
                                     {kRefused, kRefused}, {kSocketAllowed, kSocketAllowed}};
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const std::string location = LocationIn(summary.output, folder + "/" + names[i]);
    EXPECT_EQ(Field(location, "read"), expected[i][0]) << location;
    EXPECT_EQ(Field(location, "write"), expected[i][1]);
  }

  const RunResult lines = AsNobody({"--summary", "--given-only", "d/dev600", "d/dev666", "d/fifo600", "d/fifo666",
                                    "d/sock600", "d/sock666"});
  EXPECT_EQ(lines.exit_status, 0) << lines.errors;
  EXPECT_EQ(lines.output,
            "path  - . -  EACCES/permissions  " + folder + "/dev600\n"
            "path  ? . ?  unknown             " + folder + "/dev666\n"
            "path  - . -  EACCES/permissions  " + folder + "/fifo600\n"
            "path  ? . ?  unknown             " + folder + "/fifo666\n"
            "path  - . -  EACCES/permissions  " + folder + "/sock600\n"
            "path  ? . ?  unknown             " + folder + "/sock666\n");

  const RunResult scan = AsNobody({"--json", "-r", "--given-only", "d"});
  EXPECT_EQ(scan.exit_status, 0) << scan.errors;
  EXPECT_EQ(ScanChecked(scan.output),
            "begin\n"
            "entry d directory depth=0 mode=0755 read=yes list=yes write=no:EACCES/permissions\n"
            "entry d/dev600 char-device depth=1 mode=0600 read=no:EACCES/permissions list=unknown:null "
            "write=no:EACCES/permissions\n"
            "entry d/dev666 char-device depth=1 mode=0666 read=unknown:null list=unknown:null write=unknown:null\n"
            "entry d/fifo600 fifo depth=1 mode=0600 read=no:EACCES/permissions list=unknown:null "
            "write=no:EACCES/permissions\n"
            "entry d/fifo666 fifo depth=1 mode=0666 read=unknown:null list=unknown:null write=unknown:null\n"
            "entry d/sock600 socket depth=1 mode=0600 read=no:EACCES/permissions list=unknown:null "
            "write=no:EACCES/permissions\n"
            "entry d/sock666 socket depth=1 mode=0666 read=unknown:null list=unknown:null write=unknown:null\n"
            "end complete=true objects=7 written=7 unlisted=0\n");

  const RunResult verdict = AsNobody({"--expect", "-"},
                                     "deny read d/dev600\ndeny write d/dev600\ndeny write d/fifo600\n"
                                     "deny read d/sock600\ndeny write d/dev666\ndeny read d/fifo666\n");
  EXPECT_EQ(verdict.exit_status, 1);
  EXPECT_EQ(verdict.output,
            "broken: deny write d/dev666: unknown: the access check allows it; not tried: opening a device can act on "
            "the device\n"
            "broken: deny read d/fifo666: unknown: the access check allows it; not tried: opening a FIFO would wake a "
            "process waiting on its other end\n"
            "4 held, 2 broken\n");
  EXPECT_TRUE(writer.StillWaiting()) << "a FIFO was opened";
  EXPECT_TRUE(other_writer.StillWaiting()) << "a FIFO was opened";
}

// On an overlay (mounted by the test in a mount namespace of its own), a file's write is not
// tried, since opening it for writing would copy it up; the access check refuses nobody a
// root-owned 0644 file, so "deny write" holds, and allows a 0666 one, which stays unknown.
TEST_F(AccessCheckE2eTest, AFileOnOverlayIsRefusedWritingWhereTheAccessCheckRefuses) {
  const std::string base = scratch_.MakeDir("overlay");
  const std::string merged = base + "/merged";
  // A tmpfs first: an overlay's upper folder cannot be on every file system (not on another overlay).
  const std::vector<std::string> wrapper = {
      "/usr/bin/unshare", "--mount", "--propagation", "private", "--", "/bin/sh", "-c",
      "set -e; mount -t tmpfs -o mode=0755 tmpfs \"$0\"; cd \"$0\"; mkdir lower upper work merged;"
      "echo root > lower/f644; echo all > lower/f666; chmod 0644 lower/f644; chmod 0666 lower/f666;"
      "mount -t overlay overlay -o lowerdir=\"$0\"/lower,upperdir=\"$0\"/upper,workdir=\"$0\"/work \"$0\"/merged;"
      "exec \"$@\"",
      base};
  RunOptions probe;
  probe.wrapper = wrapper;
  if (RunProgram("/bin/true", probe).exit_status != 0) {
    SKIP_FOR(Precondition::kNamespaces, "this machine refuses root a mount namespace with an overlay");
  }

  const RunResult verdict = AsNobody({"--expect", "-"},
                                     "deny write " + merged + "/f644\ndeny write " + merged + "/f666\n"
                                     "allow read " + merged + "/f644\n",
                                     wrapper);
  EXPECT_EQ(verdict.exit_status, 1) << verdict.errors;
  EXPECT_EQ(verdict.output, "broken: deny write " + merged +
                                "/f666: unknown: the access check allows it; not tried: on overlayfs, opening a file for "
                                "writing copies the whole file up\n2 held, 1 broken\n");

  const RunResult json = AsNobody({"--json", "--given-only", merged + "/f644", merged + "/f666"}, "", wrapper);
  ASSERT_EQ(json.exit_status, 0) << json.errors;
  const RunResult summary = SummariseReport(json.output, /*access=*/true);
  EXPECT_EQ(Field(LocationIn(summary.output, merged + "/f644"), "write"), kRefused) << summary.output;
  EXPECT_EQ(Field(LocationIn(summary.output, merged + "/f666"), "write"),
            "unknown null the access check allows it; not tried: on overlayfs, opening a file for writing copies the "
            "whole file up");
}

}  // namespace
