// A baseline to compare with (--compare), from the real binary: a report or a scan saved as
// nobody, the files changed by root, then compared as nobody again.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/doubles/skip_for.h"
#include "tests/e2e/probe_fixture.h"
#include "tests/e2e/scan_checked.h"
#include "tests/e2e/report_summary.h"

namespace {

class CompareE2eTest : public ProbeFixture {
 protected:
  void SetUp() override {
    if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "to change, as root, what nobody can do");
  }

  // Runs the binary as nobody, from the scratch folder, with `input` on standard input.
  RunResult RunAsNobody(std::vector<std::string> arguments, const std::string& input = "",
                        std::map<std::string, std::string> extra = {}) const {
    RunOptions options;
    options.environment = Environment(std::move(extra));
    options.arguments = std::move(arguments);
    options.input = input;
    options.drop_root = true;
    options.working_dir = scratch_.path();
    return RunProgram(BinaryForAnyUser(), options);
  }

  // Saves `saved` (the output of a run) as the baseline `name`, readable by nobody.
  std::string SaveBaseline(const RunResult& saved, const std::string& name) const {
    EXPECT_EQ(saved.exit_status, 0) << saved.errors;
    const std::string file = scratch_.MakeFile(name, saved.output);
    chmod(file.c_str(), 0644);
    return file;
  }

  // Makes `path` nobody's own.
  static void GiveToNobody(const std::string& path) { ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0) << path; }
};

// A report: the paths given probed again and matched by their text, the seven by their id (the
// user's folder lost its write here); each change one line, then the count of objects.
TEST_F(CompareE2eTest, AReportSaysWhatWasGainedLostGoneAndNew) {
  const std::string home = scratch_ / "home";
  GiveToNobody(home);
  const std::string readable = scratch_.MakeFile("readable.txt", "for all");
  const std::string gained = scratch_.MakeFile("gained.txt", "nobody's later");
  const std::string gone = scratch_.MakeFile("gone.txt", "removed later");
  const std::string kind = scratch_.MakeFile("kind", "a folder later");
  const std::string same = scratch_.MakeDir("same");
  for (const std::string& path : {readable, gone, kind}) chmod(path.c_str(), 0644);
  chmod(gained.c_str(), 0600);
  // The user's folder is HOME's.
  const std::map<std::string, std::string> env = {{"USERPROFILE", "<unset>"}};
  const RunResult saved =
      RunAsNobody({"--json", "readable.txt", "gained.txt", "gone.txt", "new", "kind", "same"}, "", env);
  const std::string baseline = SaveBaseline(saved, "baseline.json");
  const RunResult checked = SummariseReport(saved.output);
  EXPECT_EQ(checked.exit_status, 0) << checked.errors;

  const RunResult unchanged = RunAsNobody({"--compare", baseline}, "", env);
  EXPECT_EQ(unchanged.exit_status, 0) << unchanged.errors;
  EXPECT_EQ(unchanged.output, "13 unchanged, 0 changed\n");
  EXPECT_EQ(unchanged.errors, "");

  ASSERT_EQ(chown(home.c_str(), 0, 0), 0);
  chmod(readable.c_str(), 0600);
  GiveToNobody(gained);
  std::filesystem::remove(gone);
  scratch_.MakeFile("new", "made later");
  std::filesystem::remove(kind);
  scratch_.MakeDir("kind");
  const RunResult changed = RunAsNobody({"--compare", baseline}, "", env);
  EXPECT_EQ(changed.exit_status, 1) << changed.errors;
  EXPECT_EQ(changed.output, "lost write " + home + "\n" +
                                "lost read " + readable + "\n" +
                                "gained read " + gained + "\n" +
                                "gained write " + gained + "\n" +
                                "gone " + gone + "\n" +
                                "appeared " + scratch_ / "new" + "\n" +
                                "kind " + kind + " file directory\n" +
                                "gained list " + kind + "\n" +
                                "7 unchanged, 6 changed\n");
  EXPECT_EQ(changed.errors, "");

  // Root compares nobody's baseline as nobody: its ids taken, and nobody's own environment, as
  // --as gives it. The paths given are compared as nobody compared them; the seven are found in
  // that environment, so the home recorded (another HOME) is gone. Only no_new_privs, set by the
  // switch, is told as the other process's.
  RunOptions as_root;
  as_root.environment = Environment(env);
  as_root.arguments = {"--compare", baseline};
  as_root.working_dir = scratch_.path();
  const RunResult other = RunProgram(BinaryForAnyUser(), as_root);
  EXPECT_EQ(other.exit_status, 1) << other.errors;
  std::string scratch_lines;
  for (std::size_t at = 0; at < other.output.size();) {
    const std::size_t end = other.output.find('\n', at) + 1;
    const std::string line = other.output.substr(at, end - at);
    if (line.find(scratch_.path()) != std::string::npos) scratch_lines += line;
    at = end;
  }
  EXPECT_EQ(scratch_lines, "gone " + home + "\n" + changed.output.substr(changed.output.find('\n') + 1,
                                                                        changed.output.find("7 unchanged") -
                                                                            changed.output.find('\n') - 1))
      << other.output;
  EXPECT_EQ(other.errors, "storage-probe: " + baseline +
                              ": saved by another process (its no_new_privs differ): a change may be the process's, "
                              "not the system's\n");
}

// A relative path names another object from another working folder: a report's location there
// is another place (gone and appeared, never unchanged), and a scan's relative trees are
// compared only where they were read.
TEST_F(CompareE2eTest, RelativePathsAreComparedOnlyForWhatTheyNamed) {
  const std::string first = scratch_.MakeDir("w1/d");
  const std::string second = scratch_.MakeDir("w2/d");
  chmod((scratch_ / "w1").c_str(), 0755);
  chmod((scratch_ / "w2").c_str(), 0755);
  const auto run_in = [&](const std::string& folder, std::vector<std::string> arguments) {
    RunOptions options;
    options.environment = Environment();
    options.arguments = std::move(arguments);
    options.drop_root = true;
    options.working_dir = folder;
    return RunProgram(BinaryForAnyUser(), options);
  };
  const std::string report = SaveBaseline(run_in(scratch_ / "w1", {"--json", "--given-only", "d"}), "report.json");
  const RunResult moved = run_in(scratch_ / "w2", {"--compare", report});
  EXPECT_EQ(moved.exit_status, 1) << moved.errors;
  EXPECT_EQ(moved.output, "gone " + first + "\nappeared " + second + "\n0 unchanged, 2 changed\n");

  const std::string scan = SaveBaseline(run_in(scratch_ / "w1", {"--json", "-r", "--given-only", "d"}), "scan.jsonl");
  EXPECT_EQ(run_in(scratch_ / "w1", {"--compare", scan}).output, "1 unchanged, 0 changed\n");
  const RunResult elsewhere = run_in(scratch_ / "w2", {"--compare", scan});
  EXPECT_EQ(elsewhere.exit_status, 2);
  EXPECT_EQ(elsewhere.output, "");
  EXPECT_EQ(elsewhere.errors, "storage-probe: " + scan + ": its relative paths were read from " + scratch_ / "w1" +
                                  ": compare it there, where they name the same trees\n");
}

// A scan's JSON Lines, compared in walk order: a folder gone in the middle of the tree with what
// it held, a folder that appeared with its contents, a folder that became a file, and a file that
// can no longer be written, each where the walk meets it; what follows is matched again.
TEST_F(CompareE2eTest, AScanIsComparedInWalkOrder) {
  for (const char* folder : {"top", "top/b", "top/c", "top/c/inner", "top/e"}) GiveToNobody(scratch_.MakeDir(folder));
  for (const char* file : {"top/a", "top/b/x", "top/c/inner/y", "top/c.txt", "top/d", "top/e/z"}) {
    GiveToNobody(scratch_.MakeFile(file, "data"));
  }
  const RunResult saved = RunAsNobody({"--json", "-r", "--given-only", "top"});
  EXPECT_EQ(ScanChecked(saved.output).substr(0, 6), "begin\n");
  const std::string baseline = SaveBaseline(saved, "scan.jsonl");

  std::filesystem::remove_all(scratch_ / "top/c");  // gone, with all it held
  GiveToNobody(scratch_.MakeDir("top/bb"));         // appeared, with what it holds
  GiveToNobody(scratch_.MakeFile("top/bb/new", "new"));
  std::filesystem::remove_all(scratch_ / "top/b");  // a folder, now a file
  GiveToNobody(scratch_.MakeFile("top/b", "a file now"));
  ASSERT_EQ(chown((scratch_ / "top/d").c_str(), 0, 0), 0);  // no longer nobody's to write
  const RunResult changed = RunAsNobody({"--compare", baseline});
  EXPECT_EQ(changed.exit_status, 1) << changed.errors;
  EXPECT_EQ(changed.output,
            "kind top/b directory file\n"
            "lost list top/b\n"
            "gone top/b/x\n"
            "appeared top/bb\n"
            "appeared top/bb/new\n"
            "gone top/c\n"
            "gone top/c/inner\n"
            "gone top/c/inner/y\n"
            "lost write top/d\n"
            "5 unchanged, 8 changed\n");
  EXPECT_EQ(changed.errors, "");

  // The same baseline from standard input.
  const RunResult piped = RunAsNobody({"--compare", "-"}, ScratchDir::ReadFile(baseline));
  EXPECT_EQ(piped.exit_status, 1) << piped.errors;
  EXPECT_EQ(piped.output, changed.output);
}

// A baseline this version cannot use, or cannot read, is trouble: status 2, why on standard
// error, nothing on standard output.
TEST_F(CompareE2eTest, ABaselineItCannotUseEndsWithStatus2) {
  const std::string other_schema = scratch_.MakeFile(
      "schema2.json", "{\"schema\": 2, \"program\": \"storage-probe\", \"version\": \"9.0.0\", \"locations\": []}\n");
  const std::string other_program =
      scratch_.MakeFile("other.json", "{\"schema\": 1, \"program\": \"elsewhere\", \"locations\": []}\n");
  const std::string older = scratch_.MakeFile(
      "older.json", "{\"schema\": 1, \"program\": \"storage-probe\", \"version\": \"3.0.0\", \"locations\": []}\n");
  const std::string closed = scratch_.MakeFile("closed.json", "{}");
  for (const std::string& file : {other_schema, other_program, older}) chmod(file.c_str(), 0644);
  chmod(closed.c_str(), 0600);
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string errors;
  } rows[] = {
      {"another schema", {"--compare", other_schema},
       "storage-probe: " + other_schema + ": schema 2 is not one this version reads (it reads schema 1)\n"},
      {"another program", {"--compare", other_program},
       "storage-probe: " + other_program + ": not a report or a scan of storage-probe: its program is \"elsewhere\"\n"},
      {"made before --compare", {"--compare", older},
       "storage-probe: " + older +
           ": it records no request (a version before --compare wrote it): save it again with this version\n"},
      {"missing", {"--compare", scratch_ / "missing.json"},
       "storage-probe: " + scratch_ / "missing.json" + ": No such file or directory\n"},
      {"not readable", {"--compare", closed}, "storage-probe: " + closed + ": Permission denied\n"},
      {"a folder", {"--compare", scratch_.path()}, "storage-probe: " + scratch_.path() + ": Is a directory\n"},
      {"standard input empty", {"--compare", "-"},
       "storage-probe: (standard input): empty: not a report or a scan of storage-probe\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const RunResult result = RunAsNobody(row.arguments);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, row.errors);
  }
}

// --compare takes no path and no option its baseline records; a run whose output is lost ends
// with 2, as under --expect.
TEST_F(CompareE2eTest, UsageErrorsAndARunThatCannotGoOn) {
  const std::string try_help = "Try 'storage-probe --help' for more information.\n";
  const struct {
    std::vector<std::string> arguments;
    std::string errors;
  } rows[] = {
      {{"--compare", "b.json", "/tmp"},
       "storage-probe: option '--compare' takes no path ('/tmp' given): it probes the paths its baseline records\n"},
      {{"--json", "--compare", "b.json"}, "storage-probe: options '--compare' and '--json' cannot be used together\n"},
      {{"--compare", "b.json", "--summary"},
       "storage-probe: options '--compare' and '--summary' cannot be used together\n"},
      {{"--compare", "b.json", "--expect", "p"},
       "storage-probe: options '--compare' and '--expect' cannot be used together\n"},
      {{"--compare", "b.json", "-r"}, "storage-probe: options '--compare' and '--recursive' cannot be used together\n"},
      {{"--compare", "b.json", "--only=read"},
       "storage-probe: options '--compare' and '--only' cannot be used together\n"},
      {{"--compare", "b.json", "--exclude", "/x"},
       "storage-probe: options '--compare' and '--exclude' cannot be used together\n"},
      {{"--compare", "b.json", "--max-depth=1"},
       "storage-probe: options '--compare' and '--max-depth' cannot be used together\n"},
      {{"--compare", "b.json", "-x"},
       "storage-probe: options '--compare' and '--one-file-system' cannot be used together\n"},
      {{"--compare", "a.json", "--compare=b.json"}, "storage-probe: option '--compare' may be given only once\n"},
      {{"--compare"}, "storage-probe: option '--compare' requires an argument\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.arguments));
    const RunResult result = RunAsNobody(row.arguments);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, row.errors + try_help);
  }

  const RunResult saved = RunAsNobody({"--json", "--given-only", "."});
  const std::string baseline = SaveBaseline(saved, "dot.json");
  RunOptions options;
  options.environment = Environment();
  options.arguments = {"--compare", baseline};
  options.output_file = "/dev/full";
  const RunResult lost = RunProgram(STORAGE_PROBE_BINARY, options);
  EXPECT_EQ(lost.exit_status, 2);
  EXPECT_NE(lost.errors.find("No space left on device"), std::string::npos) << lost.errors;
}

// Runs the binary as root, from the scratch folder, with `arguments`, behind `wrapper` if any.
RunResult RunAsRoot(const ProbeScratch& scratch, std::vector<std::string> arguments,
                    std::vector<std::string> wrapper = {}) {
  RunOptions options;
  options.environment = scratch.Environment();
  options.arguments = std::move(arguments);
  options.wrapper = std::move(wrapper);
  options.working_dir = scratch.path();
  return RunProgram(scratch.BinaryForAnyUser(), options);
}

// The first id from 4242 up that no account or group has, by number or by name.
unsigned FreeId() {
  for (unsigned id = 4242;; ++id) {
    const std::string name = std::to_string(id);
    if (!getpwuid(id) && !getgrgid(id) && !getpwnam(name.c_str()) && !getgrnam(name.c_str())) return id;
  }
}

// Root compares a baseline saved --as nobody as nobody: it switches to nobody's ids (and
// environment) first, so what root alone may read is not gained; the comparison is the one
// --as nobody makes, and nothing is said of another process. A report (with the seven
// locations, found in nobody's environment) and a scan.
TEST_F(CompareE2eTest, ABaselineSavedAsNobodyIsComparedAsNobodyByRoot) {
  chmod(scratch_.path().c_str(), 0755);
  const std::string tree = scratch_.MakeDir("tree");
  chmod(tree.c_str(), 0755);
  const std::string secret = scratch_.MakeFile("tree/secret", "root's");
  chmod(secret.c_str(), 0600);
  const std::string closed = scratch_.MakeDir("tree/closed");
  chmod(closed.c_str(), 0700);
  scratch_.MakeFile("tree/closed/inside", "root's");
  chmod(scratch_.MakeFile("tree/open", "all's").c_str(), 0644);
  const struct {
    const char* what;
    std::vector<std::string> saved_with;
  } forms[] = {
      {"a report", {"--json", secret, closed, tree + "/open"}},
      {"a scan", {"--json", "-r", "--given-only", tree}},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.what);
    std::vector<std::string> arguments = {"--as", "nobody"};
    arguments.insert(arguments.end(), form.saved_with.begin(), form.saved_with.end());
    const std::string baseline = SaveBaseline(RunAsRoot(scratch_, arguments), "baseline");
    const RunResult by_root = RunAsRoot(scratch_, {"--compare", baseline});
    const RunResult by_nobody = RunAsRoot(scratch_, {"--as", "nobody", "--compare", baseline});
    EXPECT_EQ(by_root.exit_status, 0) << by_root.errors;
    EXPECT_EQ(by_root.errors, "");
    EXPECT_TRUE(by_root.output.ends_with(" unchanged, 0 changed\n")) << by_root.output;
    EXPECT_EQ(by_root.output.find("gained"), std::string::npos) << by_root.output;
    EXPECT_EQ(by_root.output, by_nobody.output);
    EXPECT_EQ(by_nobody.errors, "");
  }
}

// A baseline of other ids than this process has, which it cannot take, is trouble: status 2,
// both named, nothing probed. Nobody cannot switch; root left without CAP_SETUID and CAP_SETGID
// cannot; root's own ids are never taken (its capabilities could not be); with --as, the
// account's ids must be the baseline's.
TEST_F(CompareE2eTest, IdsThatCannotBeTakenAreTroubleNamingBoth) {
  chmod(scratch_.path().c_str(), 0755);
  const std::string tree = scratch_.MakeDir("tree");
  chmod(tree.c_str(), 0755);
  const std::string uid = std::to_string(FreeId());
  const std::string other = SaveBaseline(RunAsRoot(scratch_, {"--as", uid, "--json", "-r", "--given-only", tree}),
                                         "other.jsonl");
  const std::string nobodys = SaveBaseline(RunAsRoot(scratch_, {"--as", "nobody", "--json", "--given-only", tree}),
                                           "nobody.json");
  const std::string roots = SaveBaseline(RunAsRoot(scratch_, {"--json", "--given-only", tree}), "root.json");
  const std::string cannot = ", and cannot switch to them: compare it as that account, or as root\n";
  const std::string as_other = "uid " + uid + " gid " + uid + " groups (none)";
  const std::string as_nobody = "uid 65534 gid 65534 groups 65534";
  const std::string as_cleared_nobody = "uid 65534 gid 65534 groups (none)";
  const RunResult by_nobody = RunAsNobody({"--compare", other});
  EXPECT_EQ(by_nobody.exit_status, 2);
  EXPECT_EQ(by_nobody.output, "");
  EXPECT_EQ(by_nobody.errors, "storage-probe: " + other + ": the baseline was saved as " + as_other +
                                  "; this process is " + as_cleared_nobody + cannot);
  const RunResult root_by_nobody = RunAsNobody({"--compare", roots});
  EXPECT_EQ(root_by_nobody.exit_status, 2);
  EXPECT_TRUE(root_by_nobody.errors.starts_with("storage-probe: " + roots + ": the baseline was saved as uid 0 gid 0 "))
      << root_by_nobody.errors;
  EXPECT_TRUE(root_by_nobody.errors.ends_with("; this process is " + as_cleared_nobody + cannot))
      << root_by_nobody.errors;

  // The same uid and gid in other groups are other ids too.
  const std::string cleared = SaveBaseline(RunAsNobody({"--json", "--given-only", tree}), "cleared.json");
  const RunResult in_other_groups = RunAsRoot(
      scratch_, {"--compare", cleared}, {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--groups=65534"});
  EXPECT_EQ(in_other_groups.exit_status, 2);
  EXPECT_EQ(in_other_groups.errors, "storage-probe: " + cleared + ": the baseline was saved as " + as_cleared_nobody +
                                        "; this process is " + as_nobody + cannot);

  const RunResult without_capabilities =
      RunAsRoot(scratch_, {"--compare", nobodys}, {"/usr/bin/setpriv", "--bounding-set=-setuid,-setgid"});
  EXPECT_EQ(without_capabilities.exit_status, 2);
  EXPECT_EQ(without_capabilities.output, "");
  EXPECT_TRUE(without_capabilities.errors.starts_with("storage-probe: " + nobodys + ": the baseline was saved as " +
                                                      as_nobody + "; this process is uid 0 gid 0 "))
      << without_capabilities.errors;
  EXPECT_TRUE(without_capabilities.errors.ends_with(cannot)) << without_capabilities.errors;

  const RunResult as_another = RunAsRoot(scratch_, {"--as", "nobody", "--compare", other});
  EXPECT_EQ(as_another.exit_status, 2);
  EXPECT_EQ(as_another.errors, "storage-probe: " + other + ": the baseline was saved as " + as_other +
                                   "; this process is " + as_nobody + cannot);
  const RunResult as_the_same = RunAsRoot(scratch_, {"--as", uid, "--compare", other});
  EXPECT_EQ(as_the_same.exit_status, 0) << as_the_same.errors;
  EXPECT_EQ(as_the_same.output, "1 unchanged, 0 changed\n");
  EXPECT_EQ(as_the_same.errors, "");
}

// A line of a baseline longer than 16 MiB is refused once that much is read: a line that never
// ends still ends the run, with status 2 and the line named, whether it is a scan's first line
// or a later one.
TEST_F(CompareE2eTest, ALineTooLongIsRefusedBeforeItIsReadWhole) {
  const std::string saved = RunAsNobody({"--json", "-r", "--given-only", "--max-depth=0", "/"}).output;
  const std::string begin = saved.substr(0, saved.find('\n') + 1);
  const struct {
    const char* what;
    std::string input;
    std::string line;
  } rows[] = {
      {"an entry's", begin + R"({"type": "entry", "path": ")" + std::string(std::size_t{17} << 20, 'a'), "2"},
      {"the begin line", R"({"type": "begin", "schema": 1, "program": ")" + std::string(std::size_t{17} << 20, 'a'), "1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    RunOptions options;
    options.environment = Environment();
    options.arguments = {"--compare", "-"};
    options.input = row.input;
    options.input_stays_open = true;  // the line never ends
    options.drop_root = true;
    const RunResult result = RunProgram(BinaryForAnyUser(), options);
    EXPECT_FALSE(result.timed_out) << "the line was waited for to its end";
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "storage-probe: (standard input):" + row.line +
                                 ": longer than 16 MiB, the most a line of a baseline may hold: not read further\n");
  }
}

}  // namespace
