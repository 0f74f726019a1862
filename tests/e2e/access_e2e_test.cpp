// The access report of the real binary: each right really tried, in confinements that no
// permission bit shows, on every kind of object, and where access stops.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/probe_fixture.h"
#include "tests/e2e/report_summary.h"
#include "tests/doubles/skip_for.h"

namespace {

using namespace std::chrono_literals;

constexpr char kBwrap[] = "/usr/bin/bwrap";
constexpr char kNotAFolder[] = "unknown null not tried: only a folder has entries to list";

// A sanitizer's runtime reads the kernel's /proc itself: the leak checker needs it, and the
// thread checker fails on a /proc that is another's. Those builds skip the runs where it is so;
// the normal build runs them.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kNeedsProc = true, kNeedsTheKernelsProc = true;
#elif defined(__SANITIZE_THREAD__)
constexpr bool kNeedsProc = false, kNeedsTheKernelsProc = true;
#else
constexpr bool kNeedsProc = false, kNeedsTheKernelsProc = false;
#endif
constexpr char kSanitizerNeedsProc[] = "a sanitizer's runtime needs the kernel's /proc";

// What a folder looks like from outside: its entries and its modification time.
struct FolderState {
  std::set<std::string> entries;
  timespec modified{};
  bool operator==(const FolderState& other) const {
    return entries == other.entries && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
  }
};

FolderState StateOf(const std::string& folder) {
  FolderState state;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) state.entries.insert(entry.path().filename());
  struct stat st {};
  stat(folder.c_str(), &st);
  state.modified = st.st_mtim;
  return state;
}

// A process blocked in opening a FIFO for writing, as a writer waits until a reader comes: while
// it waits, nothing has opened the FIFO for reading. Released when it goes, if not before.
class BlockedFifoWriter {
 public:
  explicit BlockedFifoWriter(const std::string& fifo) : fifo_(fifo), pid_(fork()) {
    if (pid_ == 0) {
      const int fd = open(fifo.c_str(), O_WRONLY);
      _exit(fd >= 0 ? 0 : 1);
    }
  }
  BlockedFifoWriter(const BlockedFifoWriter&) = delete;
  BlockedFifoWriter& operator=(const BlockedFifoWriter&) = delete;
  ~BlockedFifoWriter() { Release(); }

  bool started() const { return pid_ > 0; }
  /// True while the writer still waits for a reader.
  bool StillWaiting() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  /// Opens the FIFO for reading, so that the writer goes on, and waits for it; true when it had
  /// opened the FIFO and ended well.
  bool Release() {
    if (pid_ <= 0) return false;
    const int reader = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
    int status = 0;
    waitpid(pid_, &status, 0);
    if (reader >= 0) close(reader);
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  std::string fifo_;
  pid_t pid_;
};

class AccessE2eTest : public ProbeFixture {
 protected:
  // Runs `--json` with `options` (its arguments after the option) and returns the access summary
  // of the whole report, which must be complete and valid.
  std::string AccessSummary(RunOptions options) const {
    options.arguments.insert(options.arguments.begin(), "--json");
    options.input_stays_open = true;  // a run that waited would hang until its deadline
    const bool confined = !options.wrapper.empty() || options.drop_root;
    const RunResult result = RunProgram(confined ? BinaryForAnyUser() : STORAGE_PROBE_BINARY, options);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.exit_status, 0);
    const RunResult summary = SummariseReport(result.output, /*access=*/true);
    EXPECT_EQ(summary.exit_status, 0) << summary.errors;
    return summary.output;
  }

  // The line a regular file's write right gives where the folder's file system lets it be tried:
  // `tried`; on overlayfs or FUSE, where trying would copy or hand the file over, unknown, except
  // that on overlayfs a refusal (`tried` begins "no ") is the access check's too.
  static std::string FileWriteLine(const std::string& folder, const std::string& tried) {
    struct statfs fs {};
    statfs(folder.c_str(), &fs);
    if (fs.f_type == 0x794c7630) {
      if (tried.rfind("no ", 0) == 0) return tried;
      return "unknown null the access check allows it; not tried: on overlayfs, opening a file for writing copies the "
             "whole file up";
    }
    if (fs.f_type == 0x65735546) {
      return "unknown null not tried: on a FUSE file system, opening a file for writing is handed to the file system's server";
    }
    return tried;
  }
};

// Writing is tried, never asked for: a Landlock ruleset that refuses every change leaves every
// permission bit as it was (a permission check still says yes), and only the try tells. The
// folder is the same after each run: no entry made, its modification time unchanged.
TEST_F(AccessE2eTest, WritingIsTriedNotAskedForAndLeavesTheFolderAsItWas) {
  const std::string temp = scratch_.MakeDir("temp");
  scratch_.MakeDir("temp/sub");
  scratch_.MakeFile("temp/file", "content");
  const struct {
    const char* what;
    std::vector<std::string> wrapper;
    const char* write;
  } rows[] = {
      {"unconfined", {}, "yes"},
      {"confined by Landlock to reading", {LANDLOCK_READ_ONLY}, "no EACCES/security-policy Permission denied"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    if (!row.wrapper.empty()) {
      RunOptions check;
      check.wrapper = row.wrapper;
      check.arguments = {"-w", temp};
      const RunResult permission = RunProgram("/usr/bin/test", check);
      if (permission.exit_status == 77) SKIP_FOR(Precondition::kLandlock, "this kernel has none");
      EXPECT_EQ(permission.exit_status, 0) << "the permission check says the folder is writable";
    }
    const FolderState before = StateOf(temp);
    RunOptions options;
    options.environment = Environment({{"TEMP", temp}});
    options.wrapper = row.wrapper;
    const std::string location = LocationIn(AccessSummary(options), "Tempフォルダ");
    EXPECT_EQ(Field(location, "kind"), "directory");
    EXPECT_EQ(Field(location, "read"), "yes");
    EXPECT_EQ(Field(location, "list"), "yes");
    EXPECT_EQ(Field(location, "write"), row.write) << location;
    EXPECT_TRUE(StateOf(temp) == before) << "the try left something in the folder";
  }
}

// A folder this process may read but not search (r--) is listed, as ls lists it: the listing
// reopens the held folder through /proc/self/fd, which checks the read right again but not the
// search right. Its entries are classified by their type; the dialogue lists them too.
TEST_F(AccessE2eTest, AFolderThatMayBeReadButNotSearchedIsListed) {
  if (kNeedsTheKernelsProc) SKIP_FOR(Precondition::kSanitizerRuntime, kSanitizerNeedsProc);
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "to list a folder as another user");
  const std::string folder = scratch_.MakeDir("readable-only");
  scratch_.MakeDir("readable-only/sub");
  scratch_.MakeFile("readable-only/file", "content");
  ASSERT_EQ(chmod(folder.c_str(), 0444), 0);
  RunOptions options;
  options.environment = Environment();
  options.drop_root = true;
  options.arguments = {folder};
  const std::string location = LocationIn(AccessSummary(options), folder);
  EXPECT_EQ(Field(location, "read"), "yes");
  EXPECT_EQ(Field(location, "list"), "yes") << location;
  EXPECT_NE(location.find("  subfolder: " + folder + "/sub\n  file: " + folder + "/file\n"), std::string::npos)
      << location;

  options.arguments = {folder};
  options.input = std::string(10, '\n');
  const RunResult dialogue = RunProgram(BinaryForAnyUser(), options);
  EXPECT_NE(dialogue.output.find("Enter押下で実行" + folder + "/sub\n" + folder + "/file\n\n"), std::string::npos)
      << dialogue.output;
  chmod(folder.c_str(), 0755);
}

// A path given names what the kernel would open, here for nobody standing in a folder whose
// parent it cannot search: a relative path is opened from the working folder itself, never by
// its name; "\" is a byte of a name; ".." after a link leaves the link's target; a trailing "/"
// after a file stops there with ENOTDIR. The report and the dialogue show each under the form it
// is shown in.
TEST_F(AccessE2eTest, AGivenPathNamesWhatTheKernelWouldOpen) {
  if (kNeedsTheKernelsProc) SKIP_FOR(Precondition::kSanitizerRuntime, kSanitizerNeedsProc);
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "to stand, as another user, where only root can reach");
  const std::string parent = scratch_.MakeDir("closed");
  const std::string work = scratch_.MakeDir("closed/work");
  scratch_.MakeFile("closed/work/secret.txt", "mine");
  scratch_.MakeFile("closed/work/a\\b/x");
  scratch_.MakeDir("closed/work/t/inner");
  ASSERT_EQ(symlink("t/inner", (work + "/lnk").c_str()), 0);
  ASSERT_EQ(chmod(parent.c_str(), 0700), 0);  // root's own: nobody cannot search it
  RunOptions options;
  options.environment = Environment();
  options.drop_root = true;
  options.working_dir = work;
  options.arguments = {"secret.txt", "lnk/..", "a\\b", "secret.txt/", "a\\missing"};
  const std::string summary = AccessSummary(options);
  const struct {
    std::string label, normalised, kind, resolved, stops_at, read, entries;
  } rows[] = {
      {"secret.txt", work + "/secret.txt", "file", work + "/secret.txt", "<no stops at>", "yes", ""},
      {"lnk/..", work + "/lnk/..", "directory", work + "/t", "<no stops at>", "yes",
       "  subfolder: " + work + "/lnk/../inner\n"},
      {"a\\b", work + "/a\\b", "directory", work + "/a\\b", "<no stops at>", "yes", "  file: " + work + "/a\\b/x\n"},
      {"secret.txt/", work + "/secret.txt/", "null", "null", "secret.txt ENOTDIR Not a directory",
       "unknown ENOTDIR Not a directory", ""},
      {"a\\missing", work + "/a\\missing", "null", "null",
       "a\\missing ENOENT No such file or directory (a backslash is part of a name)",
       "unknown ENOENT No such file or directory", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string location = LocationIn(summary, row.label);
    EXPECT_EQ(Field(location, "normalised"), row.normalised) << location;
    EXPECT_EQ(Field(location, "kind"), row.kind) << location;
    EXPECT_EQ(Field(location, "resolved"), row.resolved);
    EXPECT_EQ(Field(location, "stops at"), row.stops_at);
    EXPECT_EQ(Field(location, "read"), row.read);
    if (!row.entries.empty()) {
      EXPECT_NE(location.find("  obtained: yes\n" + row.entries), std::string::npos) << location;
    }
  }

  options.input = std::string(13, '\n');
  const RunResult dialogue = RunProgram(BinaryForAnyUser(), options);
  const std::string failed = "(PATH取得失敗)を取得します。\nEnter押下で実行取得に失敗しました\n\n";
  EXPECT_NE(dialogue.output.find("\nsecret.txt" + failed + "lnk/..(" + work + "/lnk/..)を取得します。\nEnter押下で実行" +
                                 work + "/lnk/../inner\n\na\\b(" + work + "/a\\b)を取得します。\nEnter押下で実行" + work +
                                 "/a\\b/x\n\nsecret.txt/" + failed + "a\\missing" + failed),
            std::string::npos)
      << dialogue.output;

  // A policy's paths are read alike: a broken line says when a backslash is part of a name.
  options.arguments = {"--expect", "-"};
  options.input = "allow read secret.txt\nallow list lnk/..\ndeny read a\\missing\nallow read a\\b/x\n"
                  "allow read a\\missing\n";
  const RunResult verdict = RunProgram(BinaryForAnyUser(), options);
  EXPECT_EQ(verdict.output,
            "broken: allow read a\\missing: unknown: ENOENT: No such file or directory (a backslash is part of a name)\n"
            "4 held (1 on a path that does not exist), 1 broken\n");
  EXPECT_EQ(verdict.exit_status, 1);
  chmod(parent.c_str(), 0755);
}

// /proc has no unnamed files: root's write there cannot be told (the access check allows it,
// which is no answer); another user is refused by the check.
TEST_F(AccessE2eTest, AFolderWithoutUnnamedFilesCannotBeToldWritable) {
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "to make files only root can read");
  RunOptions options;
  options.environment = Environment();
  options.arguments = {"/proc"};
  EXPECT_EQ(Field(LocationIn(AccessSummary(options), "/proc"), "write"),
            "unknown EOPNOTSUPP the access check allows it; not tried: this file system makes no unnamed files "
            "(O_TMPFILE), and a named one would be seen");
  options.drop_root = true;
  EXPECT_EQ(Field(LocationIn(AccessSummary(options), "/proc"), "write"), "no EACCES/permissions Permission denied");
}

// Each kind of object, tried only as far as is safe, as an unprivileged user (root reads
// anything). A FIFO is never opened: its writer, blocked until a reader comes, stays blocked.
TEST_F(AccessE2eTest, EachKindOfObjectIsTriedOnlyAsFarAsItIsSafe) {
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "to run as another user");
  const std::string readable = scratch_.MakeFile("data/readable", "open to all");
  chmod(readable.c_str(), 0666);
  const std::string closed = scratch_.MakeFile("data/closed", "secret");
  chmod(closed.c_str(), 0);
  const std::string fifo = scratch_ / "data/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  symlink("readable", (scratch_ / "data/link").c_str());
  symlink("nowhere", (scratch_ / "data/broken").c_str());
  const std::string locked = scratch_.MakeDir("data/locked/inner");
  chmod((scratch_ / "data/locked").c_str(), 0);

  BlockedFifoWriter writer(fifo);
  ASSERT_TRUE(writer.started());

  RunOptions options;
  options.environment = Environment();
  options.drop_root = true;
  options.working_dir = scratch_.path();
  const std::string data = scratch_ / "data";
  options.arguments = {data + "/readable", data + "/closed", data + "/fifo", "data/link", data + "/broken",
                       data + "/locked/inner", data + "/readable/x"};
  const std::string summary = AccessSummary(options);
  struct Expected {
    std::string label, kind, resolved, stops_at, read, list, write;
  };
  const Expected rows[] = {
      {data + "/readable", "file", data + "/readable", "<no stops at>", "yes", kNotAFolder,
       FileWriteLine(data, "yes")},
      {data + "/closed", "file", data + "/closed", "<no stops at>", "no EACCES/permissions Permission denied", kNotAFolder,
       FileWriteLine(data, "no EACCES/permissions Permission denied")},
      // Never opened: the access check allows reading it (no answer) and refuses writing it
      // (mkfifo's mode less the umask, 0644: root's), which the open would refuse too.
      {data + "/fifo", "fifo", data + "/fifo", "<no stops at>",
       "unknown null the access check allows it; not tried: opening a FIFO would wake a process waiting on its other "
       "end",
       kNotAFolder, "no EACCES/permissions Permission denied"},
      // Relative, joined to the working folder; resolved to the link's target.
      {"data/link", "file", data + "/readable", "<no stops at>", "yes", kNotAFolder, FileWriteLine(data, "yes")},
      {data + "/broken", "null", "null", data + "/broken ENOENT No such file or directory",
       "unknown ENOENT No such file or directory", "unknown ENOENT No such file or directory",
       "unknown ENOENT No such file or directory"},
      {data + "/locked/inner", "null", "null", data + "/locked EACCES Permission denied",
       "no EACCES Permission denied", "no EACCES Permission denied", "no EACCES Permission denied"},
      {data + "/readable/x", "null", "null", data + "/readable ENOTDIR Not a directory",
       "unknown ENOTDIR Not a directory", "unknown ENOTDIR Not a directory", "unknown ENOTDIR Not a directory"},
  };
  for (const Expected& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string location = LocationIn(summary, row.label);
    EXPECT_EQ(Field(location, "id"), "path");
    EXPECT_EQ(Field(location, "kind"), row.kind) << location;
    EXPECT_EQ(Field(location, "resolved"), row.resolved);
    EXPECT_EQ(Field(location, "stops at"), row.stops_at);
    EXPECT_EQ(Field(location, "read"), row.read);
    EXPECT_EQ(Field(location, "list"), row.list);
    EXPECT_EQ(Field(location, "write"), row.write);
  }

  EXPECT_TRUE(writer.StillWaiting()) << "the FIFO was opened";
  EXPECT_TRUE(writer.Release());
}

// A lease another process holds on a file is broken by the write try, which then cannot be told:
// the run goes on (EAGAIN there is no shortage of the process), and the lease holder is told.
TEST_F(AccessE2eTest, ALeaseOnTheFileLeavesItsWriteUnknownAndTheRunGoesOn) {
  const std::string file = scratch_.MakeFile("leased", "content");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    signal(SIGIO, SIG_IGN);  // the break is announced by SIGIO, which would end the holder
    const int fd = open(file.c_str(), O_RDONLY);
    const char taken = fd >= 0 && fcntl(fd, F_SETLEASE, F_RDLCK) == 0 ? 'y' : 'n';
    if (write(ready[1], &taken, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char taken = 'n';
  ASSERT_EQ(read(ready[0], &taken, 1), 1);
  close(ready[0]);
  if (taken != 'y') {
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    SKIP_FOR(Precondition::kLeases, "this file system takes none");
  }
  RunOptions options;
  options.environment = Environment();
  options.arguments = {file};
  const std::string location = LocationIn(AccessSummary(options), file);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(Field(location, "read"), "yes");
  EXPECT_EQ(Field(location, "write"), FileWriteLine(scratch_.path(), "unknown EAGAIN Resource temporarily unavailable"));
}

// A /proc that is not the kernel's (a sandbox can mount anything there) is not used: here each
// /proc/self/fd/N leads to a FIFO whose writer waits for a reader, and the file tried must not be
// reopened through it.
TEST_F(AccessE2eTest, AProcThatIsNotTheKernelsIsNeverFollowed) {
  if (kNeedsTheKernelsProc) SKIP_FOR(Precondition::kSanitizerRuntime, kSanitizerNeedsProc);
  if (access(kBwrap, X_OK) != 0) SKIP_FOR(Precondition::kBubblewrap, "bubblewrap is not installed");
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "to mount over /proc without a user namespace");
  const std::string file = scratch_.MakeFile("plain", "content");
  const std::string fifo = scratch_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  RunOptions options;
  options.environment = Environment();
  options.wrapper = {kBwrap, "--dev-bind", "/", "/", "--tmpfs", "/proc", "--dir", "/proc/self/fd"};
  for (int fd = 3; fd < 64; ++fd) {
    options.wrapper.insert(options.wrapper.end(), {"--symlink", fifo, "/proc/self/fd/" + std::to_string(fd)});
  }
  const RunResult refused = RunProgram("/bin/true", options);
  if (refused.exit_status != 0) SKIP_FOR(Precondition::kNamespaces, refused.errors);

  BlockedFifoWriter writer(fifo);
  ASSERT_TRUE(writer.started());
  options.arguments = {file};
  const std::string location = LocationIn(AccessSummary(options), file);
  EXPECT_TRUE(writer.StillWaiting()) << "the FIFO was opened";
  EXPECT_EQ(Field(location, "resolved"), "null");
  EXPECT_EQ(Field(location, "read"),
            "unknown null not tried: /proc is not usable here, and the object is only reopened through /proc/self/fd");
}

// Confined by bubblewrap with no /proc and only a few folders mapped, read-only: a folder never
// mapped stops access at its first missing segment, a read-only folder refuses writing, and a
// file cannot be reopened to try it, so its rights are unknown, never refused.
TEST_F(AccessE2eTest, InASandboxAccessStopsWhereTheSandboxEnds) {
  if (kNeedsProc) SKIP_FOR(Precondition::kSanitizerRuntime, kSanitizerNeedsProc);
  if (access(kBwrap, X_OK) != 0) SKIP_FOR(Precondition::kBubblewrap, "bubblewrap is not installed");
  scratch_.MakeFile("data/file", "content");
  const std::vector<std::string> bwrap = {
      kBwrap, "--unshare-all", "--die-with-parent", "--clearenv",
      "--ro-bind", "/usr", "/usr",
      "--symlink", "usr/bin", "/bin", "--symlink", "usr/lib", "/lib", "--symlink", "usr/lib64", "/lib64",
      "--dev", "/dev", "--tmpfs", "/tmp",
      "--ro-bind", scratch_ / "data", "/data",
      "--ro-bind", BinaryForAnyUser(), "/app/storage-probe",
      "--setenv", "HOME", "/tmp",
      "--setenv", "ProgramFiles", "/opt/programs"};
  RunOptions options;
  options.environment = {"PATH=/usr/bin:/bin"};
  options.wrapper = bwrap;
  if (geteuid() == 0) options.wrapper.insert(options.wrapper.begin(), {"/usr/bin/setpriv", "--reuid=65534",
                                                                         "--regid=65534", "--clear-groups"});
  const RunResult refused = RunProgram("/bin/true", options);
  if (refused.exit_status != 0) SKIP_FOR(Precondition::kBubblewrap, "this machine refuses the sandbox: " << refused.errors);

  options.arguments = {"--json", "/data", "/data/file"};
  options.input_stays_open = true;
  const RunResult result = RunProgram("/app/storage-probe", options);
  ASSERT_EQ(result.exit_status, 0) << result.errors;
  const RunResult summary = SummariseReport(result.output, /*access=*/true);
  ASSERT_EQ(summary.exit_status, 0) << summary.errors;

  const std::string programs = LocationIn(summary.output, "ProgramFiles");
  EXPECT_EQ(Field(programs, "stops at"), "/opt ENOENT No such file or directory") << programs;
  const std::string folder = LocationIn(summary.output, "/data");
  EXPECT_EQ(Field(folder, "resolved"), "null") << "no /proc to name it by";
  EXPECT_EQ(Field(folder, "write"), "no EROFS/read-only-file-system Read-only file system");
  EXPECT_EQ(Field(folder, "read"), "yes") << "a folder is opened again by its path, as only a folder";
  const std::string no_proc = "unknown null not tried: /proc is not usable here, and the object is only reopened through /proc/self/fd";
  const std::string file = LocationIn(summary.output, "/data/file");
  EXPECT_EQ(Field(file, "kind"), "file");
  EXPECT_EQ(Field(file, "read"), no_proc);
  EXPECT_EQ(Field(file, "write"), no_proc);
}

}  // namespace
