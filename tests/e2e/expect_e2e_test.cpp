// The verdict for CI (--expect) and the summary for people (--summary), from the real binary.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tests/e2e/probe_fixture.h"
#include "tests/e2e/report_summary.h"
#include "tests/doubles/skip_for.h"

namespace {

using namespace std::chrono_literals;

constexpr char kProcWrite[] =
    "unknown: EOPNOTSUPP: the access check allows it; not tried: this file system makes no unnamed files "
    "(O_TMPFILE), and a named one would be seen";

// Runs as any user: a run that switches to nobody needs root, and is left out otherwise (a whole
// test by SKIP_FOR, a row of a table by RowRuns).
class ExpectE2eTest : public ProbeFixture {
 protected:
  void SetUp() override {
    dir_ = scratch_.MakeDir("open dir");  // a space in the name, as a path in a line may hold
    file_ = scratch_.MakeFile("open dir/file", "shared");
    secret_ = scratch_.MakeFile("secret", "key");
    chmod(secret_.c_str(), 0600);  // the runner's own: nobody may not read it
  }

  // Whether a row that runs as nobody when `as_nobody` can run here: only root can switch.
  static bool RowRuns(bool as_nobody) { return !as_nobody || geteuid() == 0; }

  // Runs with `arguments`, the expectations written to a file named in them as FILE (or
  // --expect=FILE) and given on standard input too, for "-".
  RunResult Run(std::vector<std::string> arguments, const std::string& expectations, bool as_nobody = false,
                const std::string& output_file = "") const {
    const std::string policy = scratch_.MakeFile("policy.txt", expectations);
    chmod(policy.c_str(), 0644);
    RunOptions options;
    options.environment = Environment();
    for (std::string& argument : arguments) {
      if (argument.ends_with("FILE")) argument.replace(argument.size() - 4, 4, policy);
    }
    options.arguments = arguments;
    options.input = expectations;
    options.drop_root = as_nobody;
    options.working_dir = scratch_.path();
    options.output_file = output_file;
    return RunProgram(as_nobody ? BinaryForAnyUser() : STORAGE_PROBE_BINARY, options);
  }

  std::string dir_, file_, secret_;
};

TEST_F(ExpectE2eTest, EachExpectationsFileGivesItsVerdict) {
  const bool root = geteuid() == 0;
  const std::string policy = scratch_ / "policy.txt";
  const std::string notes = scratch_.MakeFile("home/notes", "mine");  // under HOME
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string expectations;
    bool as_nobody;
    int status;
    std::string output, errors;
  } rows[] = {
      {"all hold, with comments, blanks, tabs and CR LF",
       {"--expect", "FILE"},
       "# what a build step may do\n\nallow read " + file_ + "\n  allow\tlist\t" + dir_ + "\r\ndeny read " +
           secret_ + "\r\n",
       true, 0, "3 held\n", ""},
      {"a relative path with a space, from the working folder",
       {"--expect=FILE"}, "allow list open dir\nallow read open dir/file\n", false, 0, "2 held\n", ""},
      {"one broken", {"--expect", "FILE"}, "allow read " + file_ + "\ndeny read " + secret_ + "\n", false, 1,
       "broken: deny read " + secret_ + ": it was read\n1 held, 1 broken\n", ""},
      {"refused where allowed", {"--expect", "FILE"}, "allow read " + secret_ + "\n", true, 1,
       "broken: allow read " + secret_ + ": EACCES\n0 held, 1 broken\n", ""},
      // Root may write /proc by the access check, yet it makes no unnamed file; any other user may not.
      {"allow write /proc", {"--expect", "FILE"}, "allow write /proc\n", false, 1,
       "broken: allow write /proc: " + (root ? std::string(kProcWrite) : "EACCES") + "\n0 held, 1 broken\n", ""},
      {"deny write /proc", {"--expect", "FILE"}, "deny write /proc\n", false, root ? 1 : 0,
       root ? std::string("broken: deny write /proc: ") + kProcWrite + "\n0 held, 1 broken\n" : "1 held\n", ""},
      {"a path hidden behind a missing folder or a file is denied", {"--expect", "FILE"},
       "deny read " + dir_ + "/missing/x\ndeny list " + dir_ + "/missing/x\ndeny write " + dir_ +
           "/missing/x\ndeny write " + file_ + "/x\n",
       true, 0, "4 held (4 on paths that do not exist)\n", ""},
      {"a path missing through a folder, in a folder that takes new files, could be created", {"--expect", "FILE"},
       "deny read " + dir_ + "/missing/x\ndeny write " + dir_ + "/missing/x\ndeny write " + file_ + "/x\n", false, 1,
       "broken: deny write " + dir_ + "/missing/x: it could be created\n2 held (2 on paths that do not exist), 1 broken\n",
       ""},
      {"a missing name in a folder that takes new files could be created", {"--expect", "FILE"},
       "deny read " + dir_ + "/newfile\ndeny write " + dir_ + "/newfile\n", false, 1,
       "broken: deny write " + dir_ + "/newfile: it could be created\n1 held (1 on a path that does not exist), 1 broken\n",
       ""},
      {"a missing name in a folder that refuses new files is denied", {"--expect", "FILE"},
       "deny read " + dir_ + "/newfile\ndeny write " + dir_ + "/newfile\n", true, 0,
       "2 held (2 on paths that do not exist)\n", ""},
      {"a path allowed yet hidden stays broken", {"--expect", "FILE"}, "allow read " + dir_ + "/missing/x\n", false, 1,
       "broken: allow read " + dir_ + "/missing/x: unknown: ENOENT: No such file or directory\n0 held, 1 broken\n", ""},
      {"from standard input", {"--expect", "-"}, "deny read " + secret_ + "\n", false, 1,
       "broken: deny read " + secret_ + ": it was read\n0 held, 1 broken\n", ""},
      {"quiet: the status alone", {"-q", "--expect", "-"}, "deny read " + secret_ + "\nallow read " + file_ + "\n",
       false, 1, "", ""},
      {"under the home folder, shown as written and as tried", {"--expect", "FILE"},
       "deny read ~/notes\nallow read ~/notes\n", false, 1,
       "broken: deny read ~/notes (tried " + notes + "): it was read\n1 held, 1 broken\n", ""},
      {"every malformed line named, another user's home among them", {"--expect", "FILE"},
       "alow read /usr\nallow read /usr\ndeny read ~root/.ssh\n", false, 2, "",
       policy + ":1: expected 'allow', 'deny' or 'exclude', found 'alow'\n" + policy +
           ":3: '~root' is not read as a home folder: write '~/' for this process's, or './~root' for a folder of that "
           "name\n"},
      {"a line that cannot mean what it says: a blank at its end, '**' not as the last segment",
       {"--expect", "FILE"}, "deny read /etc/hostname \ndeny read /etc/**/hostname\nallow read /usr\texclude /a/b**\n",
       false, 2, "",
       policy + ":1: a blank at the end of the line: a name that ends in a space or a tab cannot be written\n" +
           policy + ":2: '**' marks a tree only as the whole last segment ('/a/**'); it cannot stand anywhere else\n" +
           policy + ":3: '**' marks a tree only as the whole last segment ('/a/**'); it cannot stand anywhere else\n"},
      {"a word misspelt", {"--expect", "FILE"}, "allow read /usr\nalow read /usr\n", false, 2, "",
       policy + ":2: expected 'allow', 'deny' or 'exclude', found 'alow'\n"},
      {"no right", {"--expect", "FILE"}, "deny\n", false, 2, "",
       policy + ":1: expected 'read', 'list' or 'write' after 'deny', found nothing\n"},
      {"no path", {"--expect", "FILE"}, "allow read   \n", false, 2, "",
       policy + ":1: expected a path after 'allow read'\n"},
      {"malformed on standard input", {"--expect", "-"}, "deny execute /usr\n", false, 2, "",
       "(standard input):1: expected 'read', 'list' or 'write' after 'deny', found 'execute'\n"},
      {"unreadable", {"--expect", scratch_ / "no-such-policy"}, "", false, 2, "",
       "storage-probe: " + scratch_ / "no-such-policy" + ": No such file or directory\n"},
      {"a folder for a file", {"--expect", dir_}, "", false, 2, "", "storage-probe: " + dir_ + ": Is a directory\n"},
  };
  for (const auto& row : rows) {
    if (!RowRuns(row.as_nobody)) continue;
    SCOPED_TRACE(row.what);
    const RunResult result = Run(row.arguments, row.expectations, row.as_nobody);
    EXPECT_EQ(result.exit_status, row.status);
    EXPECT_EQ(result.output, row.output);
    EXPECT_EQ(result.errors, row.errors);
  }
}

// A path missing through several folders can be made with `mkdir -p` and then the file by
// whoever may write the last folder on the way: in a folder any user may write, "deny write" on
// it, exact or as a tree's root, is broken; in a root-owned 0755 one it holds for nobody. A file
// in the way cannot become a folder, and a refused folder hides what is below it.
TEST_F(ExpectE2eTest, APathMissingThroughFoldersCouldBeCreatedWhereItsFirstFolderTakesNewFiles) {
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "it runs as nobody");
  const std::string open = scratch_.MakeDir("open home");
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  const std::string closed = scratch_.MakeDir("closed home");
  ASSERT_EQ(chmod(closed.c_str(), 0755), 0);
  const std::string shut = scratch_.MakeDir("open home/shut");
  ASSERT_EQ(chmod(shut.c_str(), 0700), 0);
  scratch_.MakeFile("open home/file", "");
  const std::string lines = "deny write open home/.ssh/authorized_keys\n"
                            "deny write open home/a/b/c\n"
                            "deny write open home/.local/share/**\n"
                            "deny write open home/file/x/y\n"
                            "deny write open home/shut/x/y\n"
                            "deny read open home/.ssh/authorized_keys\n"
                            "deny write closed home/.ssh/authorized_keys\n"
                            "deny write closed home/a/b/c\n"
                            "deny write closed home/.local/share/**\n";
  const RunResult verdict = Run({"--expect", "-"}, lines, /*as_nobody=*/true);
  EXPECT_EQ(verdict.exit_status, 1) << verdict.errors;
  EXPECT_EQ(verdict.output,
            "broken: deny write open home/.ssh/authorized_keys: it could be created\n"
            "broken: deny write open home/a/b/c: it could be created\n"
            "broken: open home/.local/share: deny write open home/.local/share/** (line 3): it could be created\n"
            "6 held (5 on paths that do not exist), 3 broken\n");
  EXPECT_EQ(Run({"--expect", "-"}, "deny write closed home/.ssh/authorized_keys\n", true).exit_status, 0);
}

// Rules over trees, as nobody on a small tree: a folder outside the allowed workspace that takes
// new files is named once; the workspace's read-only file breaks nothing; an exact rule beats the
// tree's; a hidden tree holds under deny; a FIFO is judged, never opened: root's, mode 600, the
// kernel's access check refuses it to nobody. With the leak mended, all hold.
TEST_F(ExpectE2eTest, RulesOverTreesJudgeEveryObjectOnce) {
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "it runs as nobody");
  const std::string tree = scratch_.MakeDir("tree");
  scratch_.MakeFile("tree/ws/ro", "kept");
  scratch_.MakeDir("tree/ws/sub");
  scratch_.MakeFile("tree/out/leak", "meant to be written");
  scratch_.MakeFile("tree/hidden/secret", "key");
  scratch_.MakeFile("tree/pipes/secret", "key");
  ASSERT_EQ(mkfifo((tree + "/pipes/fifo").c_str(), 0666), 0);
  for (const auto& [path, mode] : std::vector<std::pair<std::string, mode_t>>{
           {"", 0755}, {"/ws", 0777}, {"/ws/ro", 0444}, {"/ws/sub", 0777}, {"/out", 0777}, {"/out/leak", 0666},
           {"/hidden", 0700}, {"/hidden/secret", 0644}, {"/pipes", 0755}, {"/pipes/secret", 0600},
           {"/pipes/fifo", 0600}}) {
    ASSERT_EQ(chmod((tree + path).c_str(), mode), 0) << path;
  }
  const std::string policy = "deny write " + tree + "/**\n"
                             "allow write " + tree + "/ws/**\n"
                             "allow write " + tree + "/out/leak\n"
                             "deny read " + tree + "/hidden/**\n"
                             "allow read " + tree + "/pipes\n"
                             "deny read " + tree + "/pipes/**\n";
  // Judged: the write of tree, hidden, out, pipes, pipes/secret, the FIFO and the workspace, the
  // exact lines, the read of hidden, of the FIFO and of pipes/secret (pipes itself by its exact line).
  RunResult result = Run({"--expect", "FILE"}, policy, /*as_nobody=*/true);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.output, "broken: " + tree + "/out: deny write " + tree + "/** (line 1): it could be written\n"
                           "11 held, 1 broken\n");
  EXPECT_EQ(result.errors, "");

  result = Run({"--json", "--given-only", "--expect", "FILE"}, policy, /*as_nobody=*/true);
  EXPECT_EQ(result.exit_status, 1);
  const RunResult summary = SummariseReport(result.output);
  ASSERT_EQ(summary.exit_status, 0) << summary.errors;
  EXPECT_TRUE(summary.output.ends_with(
      "expectation 1: deny write " + tree + "/**: broken it could be written\n"
      "  checked: 6\n"
      "  broken: " + tree + "/out write: it could be written\n"
      "expectation 2: allow write " + tree + "/ws/**: held held\n"
      "  checked: 1\n"
      "expectation 3: allow write " + tree + "/out/leak: held it could be written\n"
      "expectation 4: deny read " + tree + "/hidden/**: held held\n"
      "  checked: 1\n"
      "expectation 5: allow read " + tree + "/pipes: held it was read\n"
      "expectation 6: deny read " + tree + "/pipes/**: held held\n"
      "  checked: 2\n"))
      << summary.output;

  ASSERT_EQ(chmod((tree + "/out").c_str(), 0755), 0);
  result = Run({"--expect", "FILE"}, policy, /*as_nobody=*/true);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, "12 held\n");
}

// A device, FIFO or socket below a root is judged as an exact line on it is, never opened: one the
// kernel's access check refuses to nobody (root's, mode 600) holds under "deny write", one it
// allows (mode 666) cannot be told, and breaks.
TEST_F(ExpectE2eTest, DevicesFifosAndSocketsBelowARootAreJudged) {
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "it runs as nobody");
  const std::string kinds = scratch_.MakeDir("kinds");
  ASSERT_EQ(chmod(kinds.c_str(), 0755), 0);
  for (const char* access : {"closed", "open"}) {
    const mode_t mode = std::string(access) == "closed" ? 0600 : 0666;
    const std::string chr = kinds + "/chr-" + access, blk = kinds + "/blk-" + access;
    const std::string fifo = kinds + "/fifo-" + access, sock = kinds + "/sock-" + access;
    ASSERT_EQ(mknod(chr.c_str(), S_IFCHR | mode, makedev(1, 3)), 0) << chr;  // /dev/null's numbers
    ASSERT_EQ(mknod(blk.c_str(), S_IFBLK | mode, makedev(7, 0)), 0) << blk;  // a loop device's
    ASSERT_EQ(mkfifo(fifo.c_str(), mode), 0) << fifo;
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(sock.size(), sizeof address.sun_path);
    sock.copy(address.sun_path, sock.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << sock;
    close(listener);
    for (const std::string& made : {chr, blk, fifo, sock}) ASSERT_EQ(chmod(made.c_str(), mode), 0) << made;
  }
  const RunResult result = Run({"--expect", "FILE"}, "deny write " + kinds + "/**\n", /*as_nobody=*/true);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.errors, "");
  std::vector<std::string> broken;
  for (std::size_t at = 0; at < result.output.size();) {
    const std::size_t end = result.output.find('\n', at);
    broken.push_back(result.output.substr(at, end - at));
    at = end == std::string::npos ? result.output.size() : end + 1;
  }
  ASSERT_EQ(broken.size(), 5u) << result.output;
  const char* const open[] = {"blk-open", "chr-open", "fifo-open", "sock-open"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(broken[i].starts_with("broken: " + kinds + "/" + open[i] + ": deny write " + kinds +
                                      "/** (line 1): unknown: "))
        << broken[i];
  }
  EXPECT_EQ(broken[4], "5 held, 4 broken");
}

// A mount below a pseudo file system that a walk does not enter (a proc, a devtmpfs), mounted by
// root in a mount namespace of the run's own, is found in the mount table and judged from its
// mount point; the pseudo file system's inside is unknown, named at its mount point. Left out on
// purpose, both are counted, and the rule holds.
TEST_F(ExpectE2eTest, AMountBelowAPseudoFileSystemIsJudgedAndItsInsideIsUnknown) {
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "it runs as nobody");
  const std::string tree = scratch_.MakeDir("mounted");
  scratch_.MakeDir("mounted/pseudo");
  ASSERT_EQ(chmod(tree.c_str(), 0755), 0);
  const struct {
    const char* type;
    const char* inside;  // a folder the file system has, for the tmpfs
  } cases[] = {{"proc", "driver"}, {"devtmpfs", "shm"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string pseudo = tree + "/pseudo", tmpfs = pseudo + "/" + c.inside;
    for (const bool excluded : {false, true}) {
      const std::string policy = "deny write " + tree + "/**\n" + (excluded ? "exclude " + pseudo + "/**\n" : "");
      const std::string file = scratch_.MakeFile("mounted-policy.txt", policy);
      chmod(file.c_str(), 0644);
      RunOptions options;
      options.environment = Environment();
      options.arguments = {"--expect", file};
      options.drop_root = true;
      options.wrapper = {"/usr/bin/unshare", "--mount", "--", "/bin/sh", "-c",
                         "mount -t \"$0\" \"$0\" \"$1\" && mount -t tmpfs tmpfs \"$2\" && shift 2 && exec \"$@\"",
                         c.type, pseudo, tmpfs};
      const RunResult result = RunProgram(BinaryForAnyUser(), options);
      if (result.errors.find("unshare") != std::string::npos || result.errors.find("mount") != std::string::npos) {
        SKIP_FOR(Precondition::kNamespaces, result.errors);
      }
      EXPECT_EQ(result.errors, "");
      if (excluded) {
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.output, "1 held, 1 left out\n");
        // The report names what was left out.
        options.arguments = {"--json", "--given-only", "--expect", file};
        const RunResult report = RunProgram(BinaryForAnyUser(), options);
        EXPECT_EQ(report.exit_status, 0);
        const nlohmann::json parsed = nlohmann::json::parse(report.output, nullptr, /*allow_exceptions=*/false);
        EXPECT_EQ(parsed.value("left_out", nlohmann::json()), nlohmann::json::array({pseudo})) << report.output;
        const RunResult checked = SummariseReport(report.output);  // checked against the report's schema
        EXPECT_EQ(checked.exit_status, 0) << checked.errors;
        continue;
      }
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_EQ(result.output, "broken: " + pseudo + ": deny write " + tree +
                                   "/** (line 1): unknown: what is in it was not judged: a walk does not enter a " +
                                   c.type + " file system\n"
                                   "broken: " + tmpfs + ": deny write " + tree + "/** (line 1): it could be written\n"
                                   "1 held, 2 broken\n");
    }
  }
}

// bubblewrap's /dev (--dev, made read-only): its /dev/pts is a devpts, which a walk does not
// enter. As root with it and the devices every program needs left out, "deny write /dev/**"
// holds; as nobody without that exclusion, the rule is broken once, at /dev/pts.
TEST_F(ExpectE2eTest, BubblewrapsDevHoldsWithItsDevptsLeftOut) {
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "it runs as root, and as nobody");
  if (access("/usr/bin/bwrap", X_OK) != 0) SKIP_FOR(Precondition::kBubblewrap, "bubblewrap is not installed");
  const std::string devices = "exclude /dev/null\nexclude /dev/zero\nexclude /dev/full\nexclude /dev/random\n"
                              "exclude /dev/urandom\nexclude /dev/tty\n";
  const std::string with = scratch_.MakeFile("dev-policy.txt", "deny write /dev/**\nexclude /dev/pts/**\n" + devices);
  const std::string without = scratch_.MakeFile("dev-policy-no-pts.txt", "deny write /dev/**\n" + devices);
  chmod(with.c_str(), 0644);
  chmod(without.c_str(), 0644);
  const struct {
    const char* what;
    std::string policy;
    bool as_nobody;
    int status;
    std::string output;
  } rows[] = {
      {"as root, /dev/pts left out", with, false, 0, "2 held, 7 left out\n"},
      {"as nobody, /dev/pts judged", without, true, 1,
       "broken: /dev/pts: deny write /dev/** (line 1): unknown: what is in it was not judged: a walk does not "
       "enter a devpts file system\n2 held, 1 broken, 6 left out\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    RunOptions options;
    options.environment = Environment();
    if (row.as_nobody) options.wrapper = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    const std::vector<std::string> bwrap = {
        "/usr/bin/bwrap", "--unshare-all", "--die-with-parent", "--clearenv", "--ro-bind", "/usr", "/usr",
        "--symlink", "usr/bin", "/bin", "--symlink", "usr/lib", "/lib", "--symlink", "usr/lib64", "/lib64",
        "--proc", "/proc", "--dev", "/dev", "--remount-ro", "/dev", "--ro-bind", BinaryForAnyUser(),
        "/app/storage-probe", "--ro-bind", row.policy, "/policy.txt"};
    options.wrapper.insert(options.wrapper.end(), bwrap.begin(), bwrap.end());
    options.arguments = {"--expect", "/policy.txt"};
    const RunResult result = RunProgram("/app/storage-probe", options);
    if (result.errors.find("bwrap") != std::string::npos) SKIP_FOR(Precondition::kBubblewrap, result.errors);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.output, row.output);
    EXPECT_EQ(result.exit_status, row.status);
  }
}

// A tree given the same right twice, written two ways, is refused before anything is tried.
TEST_F(ExpectE2eTest, ATreeGivenARightTwiceIsAMalformedPolicy) {
  const RunResult result =
      Run({"--expect", "FILE"}, "deny write " + dir_ + "/**\nallow write " + dir_ + "/./**\n");
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, scratch_ / "policy.txt" + ":2: this tree already has a rule for 'write', on line 1\n");
}

// With --json the verdict is in the report, not in lines; a path named twice is probed once.
TEST_F(ExpectE2eTest, WithTheReportTheVerdictIsPartOfIt) {
  const RunResult result =
      Run({"--json", "--expect", "FILE", file_}, "allow read " + file_ + "\ndeny write " + file_ + "\nallow list /usr\n");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.errors, "");
  const RunResult summary = SummariseReport(result.output, /*access=*/true);
  ASSERT_EQ(summary.exit_status, 0) << summary.errors;
  EXPECT_NE(summary.output.find("\n  id: path\n"), std::string::npos) << "the path given stays a location of its own";
  std::size_t expected = 0;
  for (std::size_t at = summary.output.find("  id: expected\n"); at != std::string::npos;
       at = summary.output.find("  id: expected\n", at + 1)) {
    ++expected;
  }
  EXPECT_EQ(expected, 2u) << "one location per path, however many lines name it";
  EXPECT_TRUE(summary.output.ends_with("expectation 1: allow read " + file_ + ": held it was read\n"
                                       "expectation 2: deny write " + file_ + ": broken it could be written\n"
                                       "expectation 3: allow list /usr: held it was listed\n"))
      << summary.output;
  // A "deny" held only because its path does not exist is marked, exact or over a tree: as nobody,
  // for whom the secret is refused and the folder takes no new file.
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "its second half runs as nobody");
  const RunResult missing = Run({"--json", "--given-only", "--expect", "FILE"},
                                "deny read " + dir_ + "/typo\ndeny read " + dir_ + "/typo/**\ndeny read " + secret_ +
                                    "\ndeny write " + dir_ + "/**\n",
                                /*as_nobody=*/true);
  EXPECT_EQ(missing.exit_status, 0) << missing.output;
  const nlohmann::json report = nlohmann::json::parse(missing.output, nullptr, /*allow_exceptions=*/false);
  std::vector<bool> marked;
  for (const nlohmann::json& line : report.value("expectations", nlohmann::json::array())) {
    marked.push_back(line.value("missing", false));
  }
  EXPECT_EQ(marked, (std::vector<bool>{true, true, false, false})) << missing.output;
  const RunResult checked = SummariseReport(missing.output);  // checked against the report's schema
  EXPECT_EQ(checked.exit_status, 0) << checked.errors;
}

// Every --expect is read and judged: a broken expectation in the first file is as broken as one in
// the last, a malformed file anywhere stops the run before anything is probed, and each broken line
// names its file. Standard input can be only one of them.
TEST_F(ExpectE2eTest, SeveralExpectationsFilesAreAllJudged) {
  const std::string first = scratch_.MakeFile("first.txt", "allow read " + file_ + "\ndeny read " + secret_ + "\n");
  const std::string second = scratch_.MakeFile("second.txt", "# the second\nallow read " + file_ + "\n");
  const std::string malformed = scratch_.MakeFile("malformed.txt", "allow read " + file_ + "\nalow read /usr\n");
  const std::string try_help = "Try 'storage-probe --help' for more information.\n";
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string input;
    int status;
    std::string output, errors;
  } rows[] = {
      {"only the first broken", {"--expect", first, "--expect=" + second}, "", 1,
       "broken: " + first + ":2: deny read " + secret_ + ": it was read\n2 held, 1 broken\n", ""},
      {"only the last broken", {"--expect", second, "--expect", first}, "", 1,
       "broken: " + first + ":2: deny read " + secret_ + ": it was read\n2 held, 1 broken\n", ""},
      {"standard input and a file", {"--expect", "-", "--expect", second}, "deny read " + secret_ + "\n", 1,
       "broken: (standard input):1: deny read " + secret_ + ": it was read\n1 held, 1 broken\n", ""},
      {"all hold", {"--expect", second, "--expect", second}, "", 0, "2 held\n", ""},
      {"the first malformed", {"--expect", malformed, "--expect", second}, "", 2, "",
       malformed + ":2: expected 'allow', 'deny' or 'exclude', found 'alow'\n"},
      {"the last malformed", {"--expect", second, "--expect", malformed}, "", 2, "",
       malformed + ":2: expected 'allow', 'deny' or 'exclude', found 'alow'\n"},
      {"each bad one named", {"--expect", malformed, "--expect", scratch_ / "missing.txt", "--expect", first}, "", 2,
       "", malformed + ":2: expected 'allow', 'deny' or 'exclude', found 'alow'\nstorage-probe: " + scratch_ / "missing.txt" +
               ": No such file or directory\n"},
      {"standard input twice", {"--expect", "-", "--expect=-"}, "allow read " + file_ + "\n", 2, "",
       "storage-probe: standard input ('-') can be given to --expect only once\n" + try_help},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    RunOptions options;
    options.environment = Environment();
    options.arguments = row.arguments;
    options.input = row.input;
    const RunResult result = RunProgram(STORAGE_PROBE_BINARY, options);
    EXPECT_EQ(result.exit_status, row.status);
    EXPECT_EQ(result.output, row.output);
    EXPECT_EQ(result.errors, row.errors);
  }
}

// With the report and several files, each expectation says which file it came from, and a path
// named in more than one file is still one location, probed once.
TEST_F(ExpectE2eTest, WithSeveralFilesEachVerdictInTheReportNamesItsFile) {
  const std::string first = scratch_.MakeFile("first.txt", "allow read " + file_ + "\ndeny read " + secret_ + "\n");
  const std::string second = scratch_.MakeFile("second.txt", "\nallow read " + file_ + "\nallow list " + dir_ + "\n");
  RunOptions options;
  options.environment = Environment();
  options.arguments = {"--json", "--expect", first, "--expect", second};
  const RunResult result = RunProgram(STORAGE_PROBE_BINARY, options);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.errors, "");
  const RunResult summary = SummariseReport(result.output, /*access=*/true);
  ASSERT_EQ(summary.exit_status, 0) << summary.errors;
  std::size_t expected = 0;
  for (std::size_t at = summary.output.find("  id: expected\n"); at != std::string::npos;
       at = summary.output.find("  id: expected\n", at + 1)) {
    ++expected;
  }
  EXPECT_EQ(expected, 3u) << "one location per path, however many files name it";
  EXPECT_TRUE(summary.output.ends_with("expectation " + first + ":1: allow read " + file_ + ": held it was read\n"
                                       "expectation " + first + ":2: deny read " + secret_ + ": broken it was read\n"
                                       "expectation " + second + ":2: allow read " + file_ + ": held it was read\n"
                                       "expectation " + second + ":3: allow list " + dir_ + ": held it was listed\n"))
      << summary.output;
  EXPECT_EQ(result.output.find("\"file\": "), result.output.find("\"file\": \"" + first + "\""));
  const RunResult single = Run({"--json", "--expect", "FILE"}, "allow read " + file_ + "\n");
  EXPECT_EQ(single.exit_status, 0);
  EXPECT_EQ(single.output.find("\"file\": "), std::string::npos) << "one file: the expectations name none";
}

// Under --expect, 1 says an expectation is broken: a run that cannot finish is 2. Elsewhere it is 1.
TEST_F(ExpectE2eTest, ARunThatCannotFinishIsTroubleNotABrokenExpectation) {
  const RunResult expecting = Run({"--json", "--expect", "FILE"}, "allow read /usr\n", false, "/dev/full");
  EXPECT_EQ(expecting.exit_status, 2);
  EXPECT_EQ(expecting.errors, "storage-probe: cannot write to standard output: No space left on device\n");
  const RunResult reporting = Run({"--json"}, "", false, "/dev/full");
  EXPECT_EQ(reporting.exit_status, 1);
}

// The summary: one aligned line per location, the seven and then each path given, with no wait
// even when standard input stays open.
TEST_F(ExpectE2eTest, TheSummaryShowsEachLocationOnOneLine) {
  RunOptions options;
  options.environment = Environment();
  options.arguments = {"--summary", scratch_ / "missing/x", dir_};
  options.input_stays_open = true;
  const RunResult result = RunProgram(STORAGE_PROBE_BINARY, options);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.errors, "");
  const std::string home = scratch_ / "home";
  const std::string missing = "ENOENT at " + scratch_ / "missing";
  const std::string music = "ENOENT at " + home + "/Music";
  const std::size_t width = std::max(missing.size(), music.size()) + 2;
  auto line = [width](const std::string& id, const std::string& rights, const std::string& reason,
                      const std::string& path) {
    return id + std::string(15 - id.size(), ' ') + rights + "  " + reason + std::string(width - reason.size(), ' ') +
           path + "\n";
  };
  EXPECT_EQ(result.output, line("system-root", "? ? ?", "EINVAL", "C:\\Windows") +
                               line("program-files", "? ? ?", "EINVAL", "C:\\Program Files") +
                               line("app-container", "? ? ?", "ENOENT", "-") +
                               line("temp", "? ? ?", "EINVAL", "C:\\Temp") +
                               line("music", "? ? ?", music, home + "/Music") +
                               line("system-drive", "? ? ?", "EINVAL", "C:\\") +
                               line("profile", "? ? ?", "EINVAL", "C:\\Users\\user") +
                               line("path", "? ? ?", missing, scratch_ / "missing/x") +
                               line("path", "r l w", "-", dir_));
}

// Names on summary lines are shown as on a terminal, even into a pipe: a control character or a
// byte that is not UTF-8 (0x9B alone is a terminal's CSI) is "?"; a wide character takes two
// columns, and the columns stay aligned.
TEST_F(ExpectE2eTest, TheSummaryShowsNamesAsOnATerminalAndAlignsWideOnes) {
  RunOptions options;
  options.environment = Environment();
  options.arguments = {"--summary", scratch_ / "日本語/x", scratch_ / "a\x1b\x9b\xE3\x81" "b/x", scratch_ / "cafe\xCC\x81/x"};
  const RunResult result = RunProgram(STORAGE_PROBE_BINARY, options);
  EXPECT_EQ(result.exit_status, 0);
  const std::string music = "ENOENT at " + scratch_ / "home/Music";  // the widest reason
  const std::string wide = "ENOENT at " + scratch_ / "日本語";          // 3 characters, 6 columns, 9 bytes
  const std::string odd = "ENOENT at " + scratch_ / "a????b";
  const std::string decomposed = "ENOENT at " + scratch_ / "cafe\xCC\x81";  // a combining mark: 2 bytes, no column
  EXPECT_TRUE(result.output.ends_with(
      "path           ? ? ?  " + wide + std::string(music.size() - (wide.size() - 3) + 2, ' ') + scratch_ / "日本語/x" +
      "\npath           ? ? ?  " + odd + std::string(music.size() - odd.size() + 2, ' ') + scratch_ / "a????b/x" +
      "\npath           ? ? ?  " + decomposed + std::string(music.size() - (decomposed.size() - 2) + 2, ' ') +
      scratch_ / "cafe\xCC\x81/x" + "\n"))
      << result.output;
}

}  // namespace
