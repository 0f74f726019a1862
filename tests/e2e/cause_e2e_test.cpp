// Why a right was refused, as the real binary tells it on the real kernel: the permission bits
// of another user's file, the immutable attribute, a read-only bind in a sandbox, and a Landlock
// ruleset that no permission bit shows.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/doubles/skip_for.h"
#include "tests/e2e/probe_fixture.h"
#include "tests/e2e/report_summary.h"

namespace {

constexpr char kBwrap[] = "/usr/bin/bwrap";
constexpr char kChattr[] = "/usr/bin/chattr";

// The "  write: ..." field of a location's summary lines.
std::string WriteField(const std::string& location) {
  const std::size_t at = location.find("\n  write: ");
  if (at == std::string::npos) return "<no write>";
  const std::size_t from = at + 10;
  return location.substr(from, location.find('\n', from) - from);
}

class CauseE2eTest : public ProbeFixture {
 protected:
  // Runs `--summary --given-only` on `paths` with `options`, and expects `summary`; then
  // `--json`, whose report must be valid, and expects each path's write right to be `write`.
  void Expect(RunOptions options, const std::string& program, const std::vector<std::string>& paths,
              const std::string& summary, const std::string& write) const {
    options.arguments = {"--summary", "--given-only"};
    options.arguments.insert(options.arguments.end(), paths.begin(), paths.end());
    const RunResult lines = RunProgram(program, options);
    EXPECT_EQ(lines.errors, "");
    EXPECT_EQ(lines.exit_status, 0);
    EXPECT_EQ(lines.output, summary);
    options.arguments[0] = "--json";
    const RunResult report = RunProgram(program, options);
    EXPECT_EQ(report.exit_status, 0) << report.errors;
    const RunResult read = SummariseReport(report.output, /*access=*/true);
    ASSERT_EQ(read.exit_status, 0) << read.errors;
    for (const std::string& path : paths) EXPECT_EQ(WriteField(LocationIn(read.output, path)), write) << path;
  }
};

// Root's mode 600 refuses another user reading and writing, and the kernel's access check says
// so too: the permissions. So does a folder of root's for making a file in it.
TEST_F(CauseE2eTest, AnotherUsersFileIsRefusedByThePermissions) {
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "to make a file another user may not open");
  const std::string folder = scratch_.MakeDir("roots");
  const std::string file = scratch_.MakeFile("roots/secret.txt", "root's");
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  RunOptions options;
  options.environment = Environment();
  options.drop_root = true;
  Expect(options, BinaryForAnyUser(), {folder, file},
         "path  r l -  EACCES/permissions  " + folder + "\n"
         "path  - . -  EACCES/permissions  " + file + "\n",
         "no EACCES/permissions Permission denied");
}

// An object that may be neither changed nor removed: the immutable attribute refuses writing
// with EPERM to every user, root too, whatever its permission bits.
TEST_F(CauseE2eTest, AnImmutableObjectIsRefusedByItsAttribute) {
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "to mark a file immutable");
  // The scratch folder first, then the build folder: the attribute needs a file system that keeps it.
  const std::string build = std::filesystem::canonical("/proc/self/exe").parent_path() / "cause-immutable";
  std::filesystem::remove_all(build);
  std::string base;
  for (const std::string& candidate : {scratch_ / "immutable", build}) {
    std::filesystem::create_directories(candidate + "/folder");
    if (FILE* made = std::fopen((candidate + "/file").c_str(), "w")) std::fclose(made);
    RunOptions mark;
    mark.arguments = {"+i", candidate + "/folder", candidate + "/file"};
    if (RunProgram(kChattr, mark).exit_status == 0) {
      base = candidate;
      break;
    }
  }
  // Unmarked whatever happens below, or the folders could not be removed.
  struct Unmark {
    std::string base, build;
    ~Unmark() {
      RunOptions unmark;
      unmark.arguments = {"-i", base + "/folder", base + "/file"};
      if (!base.empty()) RunProgram(kChattr, unmark);
      std::filesystem::remove_all(build);
    }
  } unmark{base, build};
  if (base.empty()) SKIP_FOR(Precondition::kChattr, "neither /tmp nor the build folder keeps the immutable attribute");

  const struct {
    const char* who;
    bool drop_root;
  } users[] = {{"root", false}, {"nobody", true}};
  for (const auto& user : users) {
    SCOPED_TRACE(user.who);
    RunOptions options;
    options.environment = Environment();
    options.drop_root = user.drop_root;
    Expect(options, user.drop_root ? BinaryForAnyUser() : STORAGE_PROBE_BINARY, {base + "/folder", base + "/file"},
           "path  r l -  EPERM/file-attribute  " + base + "/folder\n"
           "path  r . -  EPERM/file-attribute  " + base + "/file\n",
           "no EPERM/file-attribute Operation not permitted");
  }
}

// A read-only bind in a sandbox refuses writing what every permission bit allows: the read-only
// file system, before anything else.
TEST_F(CauseE2eTest, AReadOnlyBindIsARefusalOfTheFileSystem) {
  if (access(kBwrap, X_OK) != 0) SKIP_FOR(Precondition::kBubblewrap, "bubblewrap is not installed");
  const std::string folder = scratch_.MakeDir("shared");
  const std::string file = scratch_.MakeFile("shared/file", "for all");
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  ASSERT_EQ(chmod(file.c_str(), 0666), 0);
  RunOptions options;
  options.environment = {"PATH=/usr/bin:/bin"};
  options.wrapper = {kBwrap, "--unshare-all", "--die-with-parent", "--clearenv",
                     "--ro-bind", "/usr", "/usr",
                     "--symlink", "usr/bin", "/bin", "--symlink", "usr/lib", "/lib", "--symlink", "usr/lib64", "/lib64",
                     "--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp",
                     "--ro-bind", folder, "/shared",
                     "--ro-bind", BinaryForAnyUser(), "/app/storage-probe"};
  if (geteuid() == 0) {
    options.wrapper.insert(options.wrapper.begin(),
                           {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  const RunResult refused = RunProgram("/bin/true", options);
  if (refused.exit_status != 0) SKIP_FOR(Precondition::kBubblewrap, "this machine refuses the sandbox: " << refused.errors);
  Expect(options, "/app/storage-probe", {"/shared", "/shared/file"},
         "path  r l -  EROFS/read-only-file-system  /shared\n"
         "path  r . -  EROFS/read-only-file-system  /shared/file\n",
         "no EROFS/read-only-file-system Read-only file system");
}

// A Landlock ruleset refuses changing a folder and a file that every user may change: the
// kernel's access check still allows it, so the refusal is a policy on the request itself.
TEST_F(CauseE2eTest, ALandlockRulesetIsASecurityPolicy) {
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "to run as another user");
  const std::string folder = scratch_.MakeDir("open");
  const std::string file = scratch_.MakeFile("open/file", "for all");
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  ASSERT_EQ(chmod(file.c_str(), 0666), 0);
  RunOptions check;
  check.wrapper = {LANDLOCK_READ_ONLY};
  check.arguments = {"-w", folder};
  const int landlock = RunProgram("/usr/bin/test", check).exit_status;
  if (landlock == 77) SKIP_FOR(Precondition::kLandlock, "this kernel has none");
  ASSERT_EQ(landlock, 0) << "the permission check says the folder is writable";
  RunOptions options;
  options.environment = Environment();
  options.wrapper = {LANDLOCK_READ_ONLY};
  options.drop_root = true;
  Expect(options, BinaryForAnyUser(), {folder, file},
         "path  r l -  EACCES/security-policy  " + folder + "\n"
         "path  r . -  EACCES/security-policy  " + file + "\n",
         "no EACCES/security-policy Permission denied");
}

}  // namespace
