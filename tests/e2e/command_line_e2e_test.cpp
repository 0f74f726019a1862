// The real binary's command line, the host's own folders for absent variables, paths given to
// it, and the report for scripts, read back by a reader that is not the writer.
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/probe_fixture.h"
#include "tests/e2e/report_summary.h"
#include "tests/e2e/transcript.h"

namespace {

using namespace std::chrono_literals;
using namespace transcript;

// Adds one way to run the binary on top of the fixture: the fixture's environment with `extra`
// merged in, input held open, and a deadline.
class CommandLineE2eTest : public ProbeFixture {
 protected:
  // Runs the binary with `arguments`, its input open and never written: none of these runs may
  // wait for input. Standard error goes to `errors_file` when one is named.
  RunResult RunWith(std::vector<std::string> arguments, std::map<std::string, std::string> extra = {},
                    std::string errors_file = "") const {
    RunOptions options;
    options.environment = Environment(std::move(extra));
    options.arguments = std::move(arguments);
    // Input that stays open and is never written makes any read of standard input block, so a run
    // that waits for input fails by the deadline instead of finishing.
    options.input_stays_open = true;
    options.errors_file = std::move(errors_file);
    // Bounds each run, so a run that hangs fails this test rather than the whole suite.
    options.deadline = 30s;
    return RunProgram(STORAGE_PROBE_BINARY, options);
  }
};

// Each command line that answers at once, with its status and the words that must be there.
TEST_F(CommandLineE2eTest, HelpVersionAndUsageErrorsAnswerAtOnce) {
  // Also tells the row loop which outputs are help: only output starting with this line is checked
  // for width.
  const std::string usage = "Usage: storage-probe [OPTION]... [PATH]...\n";
  // The two leading spaces and the trailing space tie each option to the start of a help line with
  // its description after it, so a bare mention elsewhere in the text does not match.
  const std::vector<std::string> help_words = {
      usage, "  --json ", "  --summary ", "  --expect FILE ", "  -h, --help ", "  -V, --version ",
      "\n  --               end of options", "Exit status:\n  0 ", "\n  1 ", "\n  2 ", "man storage-probe\n"};
  // Starts with a newline because the expected messages below end without one and take it from
  // here.
  const std::string try_help = "\nTry 'storage-probe --help' for more information.\n";
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> output_words;  // each must be in standard output
    std::string errors;                     // standard error, exactly
    // Naming a file sends standard error there, so the `errors` the test reads stays empty for
    // that row.
    std::string errors_file = "";           // empty: a pipe the test reads
  } rows[] = {
      {{"--help"}, 0, help_words, ""},
      {{"-h"}, 0, help_words, ""},
      {{"/tmp", "--bogus", "-h"}, 0, {usage}, ""},  // help wins over everything
      {{"--version", "/tmp"}, 0, {"storage-probe 4.0.0\n"}, ""},
      {{"-V"}, 0, {"storage-probe 4.0.0\n"}, ""},
      {{"--json", "--", "-h"}, 0, {"\"label\": \"-h\""}, ""},  // after "--", a path
      {{"/tmp", "--bogus", "--json"}, 2, {}, "storage-probe: unrecognized option '--bogus'" + try_help},
      {{"-z"}, 2, {}, "storage-probe: unrecognized option '-z'" + try_help},
      {{"-r"}, 2, {}, "storage-probe: option '--recursive' needs '--json' or '--summary'" + try_help},
      {{"-r", "--json", "--expect", "p"}, 2, {},
       "storage-probe: options '--recursive' and '--expect' cannot be used together" + try_help},
      {{"--json", "-x"}, 2, {}, "storage-probe: option '--one-file-system' needs '--recursive'" + try_help},
      {{"--json", "--files0-from=-", "--expect", "-"}, 2, {},
       "storage-probe: standard input ('-') can be given to --files0-from only once" + try_help},
      {{"--given-only"}, 2, {}, "storage-probe: option '--given-only' needs '--json', '--summary' or '--expect'" + try_help},
      {{"-r", "--json", "--only=read,exec"}, 2, {}, "storage-probe: invalid argument 'read,exec' for '--only'" + try_help},
      {{"-r", "--summary", "--max-depth", "-1"}, 2, {}, "storage-probe: invalid argument '-1' for '--max-depth'" + try_help},
      {{"--json=1"}, 2, {}, "storage-probe: unrecognized option '--json=1'" + try_help},
      {{"--expect"}, 2, {}, "storage-probe: option '--expect' requires an argument" + try_help},
      {{"--summary", "--expect", "p"}, 2, {},
       "storage-probe: options '--expect' and '--summary' cannot be used together" + try_help},
      {{"--json", "--summary"}, 2, {}, "storage-probe: options '--json' and '--summary' cannot be used together" + try_help},
      // Where standard error cannot be written, the message is lost, never the status.
      {{"--bogus"}, 2, {}, "", "/dev/full"},
  };
  for (const auto& row : rows) {
    // The errors file is part of the trace because arguments alone need not tell rows apart.
    SCOPED_TRACE(testing::PrintToString(row.arguments) + " " + row.errors_file);
    const RunResult result = RunWith(row.arguments, {}, row.errors_file);
    EXPECT_EQ(result.exit_status, row.status);
    for (const std::string& word : row.output_words) EXPECT_NE(result.output.find(word), std::string::npos) << word;
    // Every line of the help fits a terminal of 80 columns without wrapping (the text is ASCII).
    for (std::size_t at = 0; result.output.starts_with(usage) && at < result.output.size();) {
      // `find` gives npos when the last line has no newline, and `min` clamps it to the end. For
      // "ab\ncd", the lines are [0,2) and [3,5), and the loop stops at 6.
      const std::size_t end = std::min(result.output.find('\n', at), result.output.size());
      // 79 characters plus the newline make 80 columns.
      EXPECT_LE(end - at, 79u) << result.output.substr(at, end - at);
      at = end + 1;
    }
    // A usage error must print nothing on standard output, so scripts never read a partial result.
    if (row.status == 2) {
      EXPECT_EQ(result.output, "");
    }
    // Compared exactly, so a message that gains or loses any word fails, and the /dev/full row
    // must leave the pipe empty.
    EXPECT_EQ(result.errors, row.errors);
  }
}

// The prompt path a run shows for `target`, or the marker.
std::string ShownPath(const std::string& output, Target target) {
  // The label is followed by the path in parentheses and then the fixed prompt text. If that text
  // is missing, `substr` takes the rest of the output, which then fails the comparison.
  const std::string start = std::string(kLabels[target]) + "(";
  const std::size_t at = output.find(start);
  if (at == std::string::npos) return "<no prompt>";
  const std::size_t from = at + start.size();
  return output.substr(from, output.find(")を取得します。", from) - from);
}

std::string AccountHome() {
  // Looks up the account by the real uid, so a HOME that is changed or unset does not affect the
  // expected folder.
  const passwd* entry = getpwuid(getuid());
  return entry ? entry->pw_dir : "<none>";
}

std::string FolderOrMarker(const std::string& path) {
  // The expected fallback depends on the host: a folder that exists is shown as itself, and
  // anything else is shown as the marker.
  return std::filesystem::is_directory(path) ? path : kMarker;
}

// Each Windows-named variable first; only when it is absent or empty, where Linux keeps the
// folder. A value that is set but unusable is reported as not obtained.
TEST_F(CommandLineE2eTest, AnAbsentVariableFallsBackToTheHostsOwnFolder) {
  const std::string good = scratch_.MakeDir("good");
  const std::string tmpdir = scratch_.MakeDir("tmpdir");
  // This folder is not made here; the first USERPROFILE row expects it as what HOME gives in the
  // fixture's environment.
  const std::string home = scratch_ / "home";
  const struct {
    const char* variable;
    Target target;
    // These are set before the variable under test, so the variable's own value always overrides
    // them.
    std::map<std::string, std::string> others;  // besides the variable itself
    std::string native;                         // what its absence gives
  } rows[] = {
      {"SystemRoot", kSystemRoot, {}, FolderOrMarker("/usr")},
      {"ProgramFiles", kProgramFiles, {}, FolderOrMarker("/opt")},
      {"TEMP", kTemp, {{"TMPDIR", tmpdir}}, tmpdir},
      {"TEMP", kTemp, {{"TMPDIR", "<unset>"}}, FolderOrMarker("/tmp")},
      {"USERPROFILE", kUserProfile, {}, home},
      {"USERPROFILE", kUserProfile, {{"HOME", "<unset>"}}, FolderOrMarker(AccountHome())},
  };
  for (const auto& row : rows) {
    // This gives six runs for each row. Unset and empty both fall back to `native`. A relative
    // path, a missing folder and a Windows-style value are set but unusable, so they show the
    // marker. Only an existing folder is shown as given.
    const std::pair<std::string, std::string> values[] = {
        {"<unset>", row.native}, {"", row.native}, {"relative/path", kMarker},
        {scratch_ / "missing", kMarker}, {"C:\\Folder", kMarker}, {good, good}};
    for (const auto& [value, shown] : values) {
      SCOPED_TRACE(std::string(row.variable) + "=" + value);
      std::map<std::string, std::string> environment = row.others;
      environment[row.variable] = value;
      const RunResult result = Run(environment);
      EXPECT_EQ(ShownPath(result.output, row.target), shown);
      EXPECT_EQ(result.exit_status, 0);
    }
  }
}

// Each path given follows the seven labelled locations, labelled by its text as written. Its shown
// path is normalised: "//" becomes "/", a relative name is joined to the working folder, and a
// missing path or a plain file shows the marker and the failure line.
TEST_F(CommandLineE2eTest, PathsGivenAreProbedAfterTheSevenLabelledAsWritten) {
  const std::string given = scratch_.MakeDir("given");
  scratch_.MakeFile("given/file");
  scratch_.MakeFile("plain-file");
  RunOptions options;
  options.environment = Environment();
  options.arguments = {given + "//", "--", "given", "missing", scratch_ / "plain-file"};
  options.working_dir = scratch_.path();  // relative paths are joined to it
  const RunResult result = RunProgram(STORAGE_PROBE_BINARY, options);
  // Builds one expected block: the label with its shown path, the prompt, then the listed lines.
  auto section = [](const std::string& label, const std::string& shown, const std::string& lines) {
    return label + "(" + shown + ")を取得します。\nEnter押下で実行" + lines + "\n";
  };
  EXPECT_EQ(result.output, AllFailing() + section(given + "//", given + "/", given + "/file\n") +
                               section("given", given, given + "/file\n") +
                               section("missing", kMarker, kFailure) +
                               section(scratch_ / "plain-file", kMarker, kFailure) + kClosing);
  EXPECT_EQ(result.exit_status, 0);
}

TEST_F(CommandLineE2eTest, TheReportSaysWhereEachPathCameFromAndWhyItFailed) {
  const std::string temp = scratch_.MakeDir("temp");
  scratch_.MakeDir("temp/sub");
  // These bytes are not valid UTF-8, so the report must carry a name that cannot be text as it is.
  scratch_.MakeFile("temp/bad\xFF\xFEname");
  scratch_.MakeFile("temp/\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88");
  // A lone high byte makes this folder name invalid UTF-8 too.
  const std::string odd = scratch_.MakeDir("odd\xE9");
  const std::string home = scratch_ / "home";
  scratch_.MakeDir("home/Music");
  const std::string file = temp + "/\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88";
  // These cover a folder, a file (ENOTDIR), a missing path (ENOENT), and a relative path that
  // RunWith does not anchor. SystemRoot is unset and USERPROFILE is empty, so both take the native
  // default.
  const RunResult result = RunWith({"--json", odd, file, scratch_ / "missing", "rel"},
                                   {{"TEMP", temp}, {"SystemRoot", "<unset>"}, {"USERPROFILE", ""}});
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.exit_status, 0);
  // A report must end with a newline so tools that read lines get the last one.
  EXPECT_EQ(result.output.back(), '\n');
  const RunResult summary = SummariseReport(result.output);
  ASSERT_EQ(summary.exit_status, 0) << summary.errors;
  const std::string usr = FolderOrMarker("/usr");
  // `expected_start` is written with /usr, so a host without it cannot run this check.
  ASSERT_EQ(usr, "/usr") << "this machine has no /usr";
  const std::string expected_start =
      "SystemRoot\n  source: native-default folder=Windows\n  path: /usr\n  normalised: /usr\n  obtained: yes\n";
  EXPECT_TRUE(summary.output.starts_with(expected_start)) << summary.output.substr(0, 300);
  // The text from the label's own line onward. If the label is missing, `substr` throws
  // std::out_of_range, which gtest reports as a failure.
  auto after = [&](const std::string& label) { return summary.output.substr(summary.output.find(label + "\n")); };
  // A Windows-style path is kept as given but never normalised, so it is reported as EINVAL.
  EXPECT_TRUE(after("ProgramFiles").starts_with(
      "ProgramFiles\n  source: environment variable=ProgramFiles\n  path: C:\\Program Files\n  normalised: null\n"
      "  obtained: no EINVAL 0x80070057 Invalid argument\n"));
  EXPECT_TRUE(after("アプリケーションフォルダ").starts_with(
      "アプリケーションフォルダ\n  source: profile-lookup profile=Quorvendal\n  path: null\n  normalised: null\n"
      "  obtained: no ENOENT 0x80070002 No such file or directory\n"));  // no Packages folder at all
  EXPECT_TRUE(after("Tempフォルダ").starts_with(
      "Tempフォルダ\n  source: environment variable=TEMP\n  path: " + temp + "\n  normalised: " + temp +
      "\n  obtained: yes\n  subfolder: " + temp + "/sub\n  file: " + temp + "/bad\xFF\xFEname\n  file: " + temp +
      "/\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\n"));
  EXPECT_TRUE(after("ミュージックフォルダ").starts_with("ミュージックフォルダ\n  source: native-default folder=Music\n  path: " +
                                                   home + "/Music\n  normalised: " + home + "/Music\n  obtained: yes\n"));
  EXPECT_TRUE(after("システムドライブ直下").starts_with(
      "システムドライブ直下\n  source: environment variable=SystemDrive\n  path: C:\\\n  normalised: null\n"
      "  obtained: no EINVAL 0x80070057 Invalid argument\n"));
  // An empty USERPROFILE falls back to the folder HOME names, and the report records that
  // variable.
  EXPECT_TRUE(after("ユーザーフォルダ").starts_with("ユーザーフォルダ\n  source: native-default folder=Profile variable=HOME\n"
                                                 "  path: " + home + "\n  normalised: " + home +
                                                 "\n  obtained: yes\n  subfolder: " + home + "/Music\n"));
  const std::string missing = scratch_ / "missing";
  // The given paths come last, in command-line order. "rel" becomes /rel because the run's working
  // folder is /.
  EXPECT_TRUE(summary.output.ends_with(
      odd + "\n  source: command-line\n  path: " + odd + "\n  normalised: " + odd + "\n  obtained: yes\n" +  //
      file + "\n  source: command-line\n  path: " + file + "\n  normalised: " + file +
      "\n  obtained: no ENOTDIR 0x8007010B Not a directory\n" +  //
      missing + "\n  source: command-line\n  path: " + missing + "\n  normalised: " + missing +
      "\n  obtained: no ENOENT 0x80070002 No such file or directory\n" +  //
      "rel\n  source: command-line\n  path: rel\n  normalised: /rel\n"  // joined to the working folder, /
      "  obtained: no ENOENT 0x80070002 No such file or directory\n"))
      << summary.output;
}

TEST_F(CommandLineE2eTest, TheReportTellsTheMusicFolderTheUserSetFromTheDefault) {
  scratch_.MakeDir("home/Tunes");
  // `$HOME` inside the setting must be expanded to the run's HOME for the expected path under the
  // scratch home to match.
  scratch_.MakeFile("home/.config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
  const RunResult summary = SummariseReport(RunWith({"--json"}).output);
  ASSERT_EQ(summary.exit_status, 0) << summary.errors;
  const std::string tunes = scratch_ / "home/Tunes";
  // Unlike the default case above, the source must say user-setting, telling a folder the user
  // chose from the built-in default.
  EXPECT_NE(summary.output.find("ミュージックフォルダ\n  source: user-setting folder=Music\n  path: " + tunes +
                                "\n  normalised: " + tunes + "\n  obtained: yes\n"),
            std::string::npos)
      << summary.output;
}

}  // namespace
