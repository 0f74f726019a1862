// Whole trees, scanned by the real binary: each object tried as the kernel answers another user,
// nothing opened that must not be, any depth under few descriptors, and an interrupted scan that
// still ends its output whole.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "tests/doubles/skip_for.h"
#include "tests/doubles/waiting_writer.h"
#include "tests/e2e/probe_fixture.h"
#include "tests/e2e/scan_checked.h"

namespace {

class ScanE2eTest : public ProbeFixture {
 protected:
  RunResult Scan(std::vector<std::string> arguments, bool as_nobody) const {
    RunOptions options;
    options.environment = Environment();
    options.arguments = std::move(arguments);
    options.drop_root = as_nobody;
    options.working_dir = scratch_.path();
    return RunProgram(as_nobody ? BinaryForAnyUser() : STORAGE_PROBE_BINARY, options);
  }
};

// As nobody: each object's rights as the kernel answers them, links below the top not followed,
// a FIFO whose writer waits never opened, a folder that cannot be searched listed but its entries
// not reached; the summary says the same in one line each, and --only=write keeps the writable.
TEST_F(ScanE2eTest, EveryObjectIsTriedAsAnotherUserAndNothingIsOpenedThatMustNotBe) {
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "to scan as another user");
  scratch_.MakeFile("top/open.txt", "for all");
  const std::string secret = scratch_.MakeFile("top/secret.txt", "root's");
  chmod(secret.c_str(), 0600);
  const std::string shared = scratch_.MakeDir("top/shared");
  chmod(shared.c_str(), 01777);
  const std::string closed = scratch_.MakeDir("top/closed");
  scratch_.MakeFile("top/closed/inside");
  chmod(closed.c_str(), 0700);
  ASSERT_EQ(symlink("/etc", (scratch_ / "top/etc-link").c_str()), 0);
  const std::string fifo = scratch_ / "top/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  chmod(fifo.c_str(), 0666);
  WaitingWriter writer(fifo);
  ASSERT_TRUE(writer.blocked());

  const RunResult json = Scan({"--json", "-r", "--given-only", "top"}, true);
  EXPECT_EQ(json.exit_status, 0) << json.errors;
  EXPECT_EQ(json.errors, "");
  EXPECT_EQ(ScanChecked(json.output),
            "begin\n"
            "entry top directory depth=0 mode=0755 read=yes list=yes write=no:EACCES/permissions\n"
            "entry top/closed directory depth=1 mode=0700 read=no:EACCES/permissions list=no:EACCES/permissions "
            "write=no:EACCES/permissions\n"
            "entry top/etc-link link depth=1 mode=0777 -> /etc read=unknown:null list=unknown:null write=unknown:null\n"
            "entry top/fifo fifo depth=1 mode=0666 read=unknown:null list=unknown:null write=unknown:null\n"
            "entry top/open.txt file depth=1 mode=0644 read=yes list=unknown:null write=no:EACCES/permissions\n"
            "entry top/secret.txt file depth=1 mode=0600 read=no:EACCES/permissions list=unknown:null "
            "write=no:EACCES/permissions\n"
            "entry top/shared directory depth=1 mode=1777 read=yes list=yes write=yes\n"
            "end complete=true objects=7 written=7 unlisted=1\n");

  const RunResult summary = Scan({"--summary", "-r", "top"}, true);
  EXPECT_EQ(summary.exit_status, 0);
  EXPECT_EQ(summary.output,
            "r l -  EACCES/permissions           top\n"
            "- - -  EACCES/permissions           top/closed\n"
            ". . .  link                         top/etc-link\n"
            "? . ?  unknown                      top/fifo\n"
            "r . -  EACCES/permissions           top/open.txt\n"
            "- . -  EACCES/permissions           top/secret.txt\n"
            "r l w  -                            top/shared\n");

  const RunResult writable = Scan({"--summary", "-r", "--only=write", "top"}, true);
  EXPECT_EQ(writable.output, "? ? w  -                            top/shared\n");
  const RunResult excluded = Scan({"--summary", "-r", "--exclude=top/closed/", "--exclude", "top/secret.txt", "top/"}, true);
  EXPECT_EQ(excluded.output,
            "r l -  EACCES/permissions           top/\n"
            ". . .  link                         top/etc-link\n"
            "? . ?  unknown                      top/fifo\n"
            "r . -  EACCES/permissions           top/open.txt\n"
            "r l w  -                            top/shared\n");
  EXPECT_TRUE(writer.StillWaiting()) << "the FIFO was opened";
}

// A tree far deeper than PATH_MAX, scanned under a limit of 256 descriptors: every level is
// reached and the scan is complete.
TEST_F(ScanE2eTest, AnyDepthIsScannedUnderFewDescriptors) {
  const std::string name(100, 'n');
  std::string top = scratch_.MakeDir("deep");
  int folder = open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  constexpr int kLevels = 400;  // 40,000 bytes of path
  for (int level = 0; level < kLevels; ++level) {
    ASSERT_EQ(mkdirat(folder, name.c_str(), 0755), 0);
    const int next = openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    close(folder);
    ASSERT_GE(next, 0);
    folder = next;
  }
  close(openat(folder, "last", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  close(folder);
  RunOptions options;
  options.environment = Environment();
  options.arguments = {"--json", "-r", "--given-only", "deep"};
  options.working_dir = scratch_.path();
  options.wrapper = {"/usr/bin/prlimit", "--nofile=256:256", "--"};
  const RunResult result = RunProgram(STORAGE_PROBE_BINARY, options);
  ASSERT_EQ(result.exit_status, 0) << result.errors;
  const std::string checked = ScanChecked(result.output);
  EXPECT_NE(checked.find(" file depth=401 "), std::string::npos);
  EXPECT_TRUE(checked.ends_with("end complete=true objects=402 written=402 unlisted=0\n"))
      << checked.substr(checked.size() - std::min<std::size_t>(checked.size(), 200));
}

// Interrupted while its reader waits, a scan started in the background (SIGINT ignored, as a
// shell starts one) ends its output whole (the end record says it is incomplete), then dies by
// the signal, as the shell sees.
TEST_F(ScanE2eTest, AnInterruptedScanEndsItsOutputWholeAndDiesByTheSignal) {
  for (int i = 0; i < 3000; ++i) scratch_.MakeFile("wide/file-" + std::to_string(i));
  RunOptions options;
  options.environment = Environment();
  options.working_dir = scratch_.path();
  // The scan blocks on its full pipe until the test reads; the signal comes meanwhile.
  options.arguments = {"-c", std::string(STORAGE_PROBE_BINARY) +
                                 " --json -r --given-only wide & pid=$!; sleep 1; kill -INT $pid; wait $pid;"
                                 " echo \"status $?\" >&2"};
  options.read_delay = std::chrono::seconds(3);
  const RunResult result = RunProgram("/bin/sh", options);
  EXPECT_EQ(result.errors, "status 130\n");
  const std::string checked = ScanChecked(result.output);
  EXPECT_NE(checked.find("\nend complete=false "), std::string::npos)
      << checked.substr(checked.size() - std::min<std::size_t>(checked.size(), 200));
  EXPECT_LT(checked.size(), std::size_t{3000} * 60) << "the scan went on to its end";
}

// Below a path given, a pseudo file system is not entered (told by the mount table, never by a
// magic number), while another mount is, unless the scan stays on one file system; a pseudo file
// system given itself is entered.
TEST_F(ScanE2eTest, MountsBelowThePathAreEnteredAsAsked) {
  if (access("/usr/bin/bwrap", X_OK) != 0) SKIP_FOR(Precondition::kBubblewrap, "bubblewrap is not installed");
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "to mount");
  scratch_.MakeDir("top/proc");
  scratch_.MakeDir("top/mnt");
  scratch_.MakeFile("other/inside");
  RunOptions options;
  options.environment = Environment();
  options.working_dir = scratch_.path();
  options.wrapper = {"/usr/bin/bwrap", "--dev-bind", "/", "/", "--proc", scratch_ / "top/proc",
                     "--bind", scratch_ / "other", scratch_ / "top/mnt", "--chdir", scratch_.path()};
  options.arguments = {"--summary", "-r", "--given-only", "top"};
  const RunResult probe = RunProgram("/bin/true", options);
  if (probe.exit_status != 0) SKIP_FOR(Precondition::kBubblewrap, "this machine refuses the mounts: " << probe.errors);
  const RunResult walked = RunProgram(STORAGE_PROBE_BINARY, options);
  EXPECT_EQ(walked.exit_status, 0) << walked.errors;
  EXPECT_EQ(walked.output,
            "r l w  -                            top\n"
            "r l w  -                            top/mnt\n"
            "r . w  -                            top/mnt/inside\n"
            "r l ?  EOPNOTSUPP                   top/proc\n");
  options.arguments = {"--json", "-r", "--given-only", "-x", "top"};
  const std::string one_system = ScanChecked(RunProgram(STORAGE_PROBE_BINARY, options).output);
  EXPECT_NE(one_system.find("entry top/mnt directory depth=1 mode=0755 not_entered=mount "), std::string::npos)
      << one_system;
  EXPECT_NE(one_system.find("entry top/proc directory depth=1 mode=0555 not_entered=mount "), std::string::npos);
  options.arguments = {"--json", "-r", "--given-only", "top"};
  const std::string pseudo = ScanChecked(RunProgram(STORAGE_PROBE_BINARY, options).output);
  EXPECT_NE(pseudo.find("entry top/proc directory depth=1 mode=0555 not_entered=pseudo-file-system "),
            std::string::npos) << pseudo;
  options.arguments = {"--json", "-r", "--given-only", "--max-depth=1", "top/proc"};
  const std::string given = ScanChecked(RunProgram(STORAGE_PROBE_BINARY, options).output);
  EXPECT_NE(given.find("entry top/proc/self link depth=1 "), std::string::npos) << given.substr(0, 2000);
}

// With standard error on a terminal and the output going elsewhere, a progress line says how far
// the scan is, and is gone at the end; on a pipe (every other test here) nothing is written there.
TEST_F(ScanE2eTest, AProgressLineIsDrawnOnlyOnATerminalAndClearedAtTheEnd) {
  for (int i = 0; i < 100; ++i) scratch_.MakeFile("some/file-" + std::to_string(i));
  RunOptions options;
  options.environment = Environment();
  options.working_dir = scratch_.path();
  options.arguments = {"-c", "exec " + std::string(STORAGE_PROBE_BINARY) + " --json -r --given-only some > scan.jsonl"};
  InteractiveRun run("/bin/sh", options, /*on_terminal=*/true);
  EXPECT_EQ(run.Finish(), 0);
  const std::string& shown = run.output();
  EXPECT_TRUE(shown.starts_with("\r\x1b[K1 objects some")) << shown;
  EXPECT_TRUE(shown.ends_with("\r\x1b[K")) << shown;
  EXPECT_TRUE(ScanChecked(ScratchDir::ReadFile(scratch_ / "scan.jsonl")).ends_with("end complete=true objects=101 written=101 unlisted=0\n"));
}

// A list of paths too long for a command line comes as find -print0 writes it, after the paths
// given, in any script mode; an empty path in it, or a list that cannot be read, is trouble
// (status 2), with nothing probed.
TEST_F(ScanE2eTest, PathsComeFromAListEachEndedByAZeroByte) {
  scratch_.MakeFile("listed/one");
  scratch_.MakeFile("listed/two words");
  RunOptions options;
  options.environment = Environment();
  options.working_dir = scratch_.path();
  options.arguments = {"--summary", "-r", "--given-only", "--files0-from=-", "listed/one"};
  options.input = std::string("listed/two words\0listed\0", 24);
  const RunResult listed = RunProgram(STORAGE_PROBE_BINARY, options);
  EXPECT_EQ(listed.exit_status, 0) << listed.errors;
  EXPECT_EQ(listed.output,
            "r . w  -                            listed/one\n"
            "r . w  -                            listed/two words\n"
            "r l w  -                            listed\n"
            "r . w  -                            listed/one\n"
            "r . w  -                            listed/two words\n");

  options.arguments = {"--json", "--files0-from", "-"};
  options.input = std::string("listed\0\0listed/one\0", 19);
  const RunResult empty = RunProgram(STORAGE_PROBE_BINARY, options);
  EXPECT_EQ(empty.exit_status, 2);
  EXPECT_EQ(empty.output, "");
  EXPECT_EQ(empty.errors, "storage-probe: (standard input): path 2 is empty\n");

  options.arguments = {"--json", "--files0-from=missing-list"};
  const RunResult unreadable = RunProgram(STORAGE_PROBE_BINARY, options);
  EXPECT_EQ(unreadable.exit_status, 2);
  EXPECT_EQ(unreadable.errors, "storage-probe: missing-list: No such file or directory\n");
}

// Exchanges two folders (renameat2 with RENAME_EXCHANGE) over and over on a thread of its own,
// from its making until it goes.
class FolderExchanger {
 public:
  FolderExchanger(std::string one, std::string other) : one_(std::move(one)), other_(std::move(other)) {
    thread_ = std::thread([this] {
      while (!stop_.load()) renameat2(AT_FDCWD, one_.c_str(), AT_FDCWD, other_.c_str(), RENAME_EXCHANGE);
    });
  }
  ~FolderExchanger() {
    stop_.store(true);
    thread_.join();
  }
  FolderExchanger(const FolderExchanger&) = delete;
  FolderExchanger& operator=(const FolderExchanger&) = delete;

 private:
  const std::string one_, other_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// While a folder is exchanged with its sibling over and over, scans of their folder may say they
// are not complete, naming what changed, but every scan that says it is complete found each
// object once: no folder walked twice under both names, none missed.
TEST_F(ScanE2eTest, AScanThatSaysItIsCompleteFoundEachObjectOnceWhileFoldersAreExchanged) {
  constexpr int kFiles = 300;  // in each folder, so that a folder's walk takes a while
  for (const std::string folder : {"A", "B"}) {
    for (int i = 0; i < kFiles; ++i) scratch_.MakeFile("swap/" + folder + "/" + folder + "-" + std::to_string(i));
  }
  const std::string one = scratch_ / "swap/A", other = scratch_ / "swap/B";
  ASSERT_EQ(renameat2(AT_FDCWD, one.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE), 0) << std::strerror(errno);
  int complete = 0, incomplete = 0;
  {
    const FolderExchanger exchanger(one, other);
    for (int run = 0; run < 40; ++run) {
      SCOPED_TRACE(run);
      const RunResult result = Scan({"--json", "-r", "--given-only", "swap"}, false);
      ASSERT_EQ(result.exit_status, 0) << result.errors;
      // Read here, the names being plain: the records' form is checked elsewhere, and reading
      // them back as the schema says takes seconds a run.
      std::istringstream lines(result.output);
      std::map<std::string, int> names;  // the last name of each object found, and how often
      std::size_t objects = 0, changed = 0;
      std::string line, end;
      constexpr std::string_view kPath = "\"path\": \"";
      while (std::getline(lines, line)) {
        const std::size_t at = line.find(kPath) + kPath.size();
        const std::string path = line.substr(at, line.find('"', at) - at);
        if (line.starts_with("{\"type\": \"entry\", ")) {
          ++names[path.substr(path.rfind('/') + 1)];
          ++objects;
        }
        if (line.starts_with("{\"type\": \"changed\", ")) ++changed;
        if (line.starts_with("{\"type\": \"end\", ")) end = line;
      }
      if (end.starts_with("{\"type\": \"end\", \"complete\": false, ")) {
        ++incomplete;
        EXPECT_GT(changed, 0u) << "incomplete, with nothing named as changed";
        continue;
      }
      ++complete;
      EXPECT_EQ(changed, 0u);
      EXPECT_EQ(objects, std::size_t{3 + 2 * kFiles});
      const std::string count = std::to_string(objects);
      EXPECT_EQ(end, "{\"type\": \"end\", \"complete\": true, \"objects\": " + count + ", \"written\": " + count +
                         ", \"unlisted\": 0}");
      EXPECT_EQ(names.size(), objects) << "an object found twice";
      for (const std::string folder : {"A", "B"}) {
        for (int i = 0; i < kFiles; ++i) EXPECT_EQ(names[folder + "-" + std::to_string(i)], 1) << folder << i;
      }
    }
  }
  // How the race fell is the machine's, never asserted.
  RecordProperty("complete", complete);
  RecordProperty("incomplete", incomplete);
}

// A scan of a tree deeper than its descriptor limit lets it hold (below the 64 folders a scan
// holds) runs short, and ends its output with whole lines: JSON Lines with the end record, which
// says the scan is not complete and counts the objects written; the summary with its last whole
// line; the verdict and the comparison without their count line. Then the line on standard error
// that names the shortage, and status 1, or 2 under --expect and --compare.
TEST_F(ScanE2eTest, AScanThatRunsShortOfDescriptorsEndsItsOutputWithWholeLines) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  SKIP_FOR(Precondition::kSanitizerRuntime, "it needs descriptors of its own");
#endif
  constexpr int kLevels = 100;
  std::string deep = "deep";
  for (int level = 0; level < kLevels; ++level) deep += "/d";
  scratch_.MakeFile(deep + "/last");
  RunOptions options;
  options.environment = Environment();
  options.working_dir = scratch_.path();
  options.arguments = {"--json", "-r", "--given-only", "deep"};
  const RunResult whole = RunProgram(STORAGE_PROBE_BINARY, options);
  ASSERT_EQ(whole.exit_status, 0) << whole.errors;
  const std::string baseline = scratch_.MakeFile("baseline.jsonl", whole.output);
  scratch_.MakeFile("deep/a-new");  // compared first: its line is out before the run runs short
  const std::string policy = scratch_.MakeFile("policy", "deny read " + (scratch_ / "deep") + "/**\n");
  const struct {
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {{"--json", "-r", "--given-only", "deep"}, 1},
      {{"--summary", "-r", "deep"}, 1},
      {{"--expect", policy}, 2},
      {{"--compare", baseline}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    options.arguments = c.arguments;
    options.wrapper = {"/usr/bin/prlimit", "--nofile=30:30", "--"};
    const RunResult result = RunProgram(STORAGE_PROBE_BINARY, options);
    EXPECT_EQ(result.exit_status, c.status);
    EXPECT_TRUE(result.errors.starts_with("storage-probe: ") && result.errors.ends_with(": Too many open files\n") &&
                result.errors.find('\n') == result.errors.size() - 1)
        << result.errors;
    EXPECT_TRUE(result.output.empty() || result.output.ends_with("\n")) << result.output;
    if (c.arguments.front() == "--json") {
      const std::string checked = ScanChecked(result.output);  // every line a whole record, end last
      std::size_t entries = 0;
      for (std::size_t at = 0; (at = checked.find("\nentry ", at)) != std::string::npos; ++at) ++entries;
      EXPECT_GT(entries, 0u);
      EXPECT_LT(entries, std::size_t{kLevels + 2});
      const std::string count = std::to_string(entries);
      EXPECT_TRUE(checked.ends_with("\nend complete=false objects=" + count + " written=" + count + " unlisted=0\n"))
          << checked.substr(checked.size() - std::min<std::size_t>(checked.size(), 300));
    } else if (c.arguments.front() == "--summary") {
      EXPECT_TRUE(result.output.starts_with("r l w  -                            deep\n")) << result.output;
      EXPECT_TRUE(result.output.ends_with("/d\n")) << result.output;
    } else {
      // The lines written before it ran short are kept, and no count line follows: the run did
      // not finish.
      const bool expect = c.arguments.front() == "--expect";
      EXPECT_TRUE(result.output.starts_with(expect ? "broken: " + (scratch_ / "deep") + ": deny read "
                                                   : std::string("appeared deep/a-new\n")))
          << result.output;
      EXPECT_EQ(result.output.find(" unchanged, "), std::string::npos) << result.output;
      EXPECT_EQ(result.output.find(" held"), std::string::npos) << result.output;
    }
  }
}

}  // namespace
