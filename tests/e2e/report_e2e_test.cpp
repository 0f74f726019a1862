// The report for scripts from the real binary: exact for a reader whatever the names, harmless
// on a terminal, written as it is made, and true about where each path came from.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/probe_fixture.h"
#include "tests/e2e/report_summary.h"
#include "tests/doubles/skip_for.h"

namespace {

using namespace std::chrono_literals;

class ReportE2eTest : public ProbeFixture {
 protected:
  // Runs `--json` with `arguments` and `extra` in the environment; its input never ends, so a
  // run that waited would hang until its deadline.
  RunResult Report(std::vector<std::string> arguments = {}, std::map<std::string, std::string> extra = {},
                   std::vector<std::string> wrapper = {}) const {
    RunOptions options;
    options.environment = Environment(std::move(extra));
    options.arguments = {"--json"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.input_stays_open = true;
    options.wrapper = std::move(wrapper);
    options.deadline = 60s;
    return RunProgram(options.wrapper.empty() ? STORAGE_PROBE_BINARY : BinaryForAnyUser(), options);
  }

  // The summary of a report that must be whole and valid.
  static std::string Summary(const RunResult& result) {
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.exit_status, 0);
    const RunResult summary = SummariseReport(result.output);
    EXPECT_EQ(summary.exit_status, 0) << summary.errors;
    return summary.output;
  }
};

// Names that could steer a terminal, break a line, pass for another name or are not UTF-8: a
// reader gets each byte for byte, and the raw report on a terminal holds none of them.
TEST_F(ReportE2eTest, HostileNamesAreExactForAReaderAndHarmlessOnATerminal) {
  const std::string temp = scratch_.MakeDir("temp");
  const std::string names[] = {
      "a\nb",                        // a line feed
      "\x1b]0;owned\a",              // a terminal's title, set by escape sequence
      "del\x7f c1\xC2\x9B",          // DEL and a C1 control
      "invoice\xE2\x80\xAE" "fdp.exe",  // a right-to-left override: shows as invoiceexe.pdf
      "isolate\xE2\x81\xA6x\xE2\x81\xA9",
      "line\xE2\x80\xA8sep\xE2\x80\xA9",
      "quote\"and\\back",
      "bad\xFF\xFE.txt",             // not UTF-8
      "テスト",
  };
  for (const std::string& name : names) scratch_.MakeFile("temp/" + name);
  std::string expected = "Tempフォルダ\n  source: environment variable=TEMP\n  path: " + temp + "\n  normalised: " + temp +
                         "\n  obtained: yes\n";
  std::vector<std::string> sorted(std::begin(names), std::end(names));
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& name : sorted) expected += "  file: " + temp + "/" + name + "\n";

  const RunResult piped = Report({}, {{"TEMP", temp}});
  EXPECT_EQ(LocationIn(Summary(piped), "Tempフォルダ", "ミュージックフォルダ"), expected);

  RunOptions options;
  options.environment = Environment({{"TEMP", temp}});
  options.arguments = {"--json"};
  InteractiveRun run(STORAGE_PROBE_BINARY, options, /*on_terminal=*/true);
  EXPECT_EQ(run.Finish(), 0);
  std::string shown = run.output();
  std::erase(shown, '\r');  // the terminal's own line ends
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto byte = static_cast<unsigned char>(shown[i]);
    const auto next = i + 1 < shown.size() ? static_cast<unsigned char>(shown[i + 1]) : 0;
    const auto third = i + 2 < shown.size() ? static_cast<unsigned char>(shown[i + 2]) : 0;
    const bool control = (byte < 0x20 && byte != '\n') || byte == 0x7F || (byte == 0xC2 && next >= 0x80 && next <= 0x9F);
    const bool reorders = byte == 0xE2 && ((next == 0x80 && third >= 0xA8 && third <= 0xAE) ||
                                           (next == 0x81 && third >= 0xA6 && third <= 0xA9));
    EXPECT_FALSE(control || reorders) << "raw at byte " << i << ": " << shown.substr(i < 40 ? 0 : i - 40, 80);
    const bool utf8_lead_or_ascii = byte < 0x80 || (byte >= 0xC2 && byte <= 0xF4) || (byte >= 0x80 && byte < 0xC0);
    EXPECT_TRUE(utf8_lead_or_ascii) << "a byte that is not UTF-8 at " << i;
  }
  EXPECT_EQ(LocationIn(Summary({shown, "", 0}), "Tempフォルダ", "ミュージックフォルダ"), expected);  // the same report
}

// A report far larger than the listing behind it: every entry of a folder deep down a long path.
// It arrives whole and valid through a pipe, and the process never holds it: its peak memory
// stays a fraction of the report's size.
TEST_F(ReportE2eTest, ABigReportIsWrittenAsItIsMadeAndNeverHeldWhole) {
  std::string deep = "deep";
  for (int level = 0; level < 10; ++level) deep += "/" + std::string(200, static_cast<char>('a' + level));
  const std::string folder = scratch_.MakeDir(deep);
  constexpr int kFiles = 20000;
  for (int i = 0; i < kFiles; ++i) {
    const int fd = open((folder + "/" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  const std::string peak_file = scratch_ / "peak";
  const RunResult result = Report({}, {{"TEMP", folder}}, {"/usr/bin/time", "-f", "%M", "-o", peak_file});
  ASSERT_GT(result.output.size(), std::size_t{kFiles} * folder.size());
  const std::string temp = LocationIn(Summary(result), "Tempフォルダ");
  std::size_t listed = 0;
  for (std::size_t at = temp.find("  file: " + folder + "/"); at != std::string::npos;
       at = temp.find("  file: " + folder + "/", at + 1)) {
    ++listed;
  }
  EXPECT_EQ(listed, std::size_t{kFiles});
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)  // their runtimes keep memory of their own
  const std::size_t peak_kib = std::stoul(ScratchDir::ReadFile(peak_file));
  EXPECT_LT(peak_kib * 1024, result.output.size() / 4) << "peak " << peak_kib << " KiB for a report of "
                                                        << result.output.size() << " bytes";
#endif
}

// The same argument always names what the kernel would open: a "\" in it is a byte of a name,
// whatever the run found itself (here the home, whose name holds a "\", or another).
TEST_F(ReportE2eTest, AGivenPathIsReadAsTheKernelReadsItWhateverTheRunFound) {
  const std::string home = scratch_.MakeDir("bs\\x");
  scratch_.MakeFile("bs\\x/mine");
  scratch_.MakeDir("bs/x/decoy");  // what the argument would name if "\" separated
  for (const std::string& run_home : {home, scratch_ / "home"}) {
    SCOPED_TRACE("HOME=" + run_home);
    const std::string summary = Summary(Report({home}, {{"HOME", run_home}, {"USERPROFILE", "<unset>"}}));
    EXPECT_EQ(LocationIn(summary, home),
              home + "\n  source: command-line\n  path: " + home + "\n  normalised: " + home +
                  "\n  obtained: yes\n  file: " + home + "/mine\n");
    EXPECT_EQ(LocationIn(summary, "ユーザーフォルダ"),
              "ユーザーフォルダ\n  source: native-default folder=Profile variable=HOME\n  path: " + run_home +
                  "\n  normalised: " + run_home + "\n  obtained: yes\n" +
                  (run_home == home ? "  file: " + home + "/mine\n" : ""));
  }
}

// Where each path came from, as it was found: the role whose own folder stands in for an absent
// variable, the variable the host took a default from, the temp folder without a separator
// added, the user's own Music setting even where it names the default place, and a given empty
// path as the text it is, which names nothing (the kernel's ENOENT).
TEST_F(ReportE2eTest, EachSourceIsReportedAsItWasFound) {
  const std::string tmpdir = scratch_.MakeDir("tmpdir");
  const std::string home = scratch_ / "home";
  scratch_.MakeDir("home/Music");
  scratch_.MakeFile("home/.config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
  for (const std::string& tmpdir_value : {tmpdir, tmpdir + "/"}) {
    SCOPED_TRACE("TMPDIR=" + tmpdir_value);
    const std::string summary = Summary(Report({""}, {{"ProgramFiles", "<unset>"},
                                                      {"TEMP", "<unset>"},
                                                      {"TMPDIR", tmpdir_value},
                                                      {"SystemDrive", "<unset>"},
                                                      {"USERPROFILE", "<unset>"}}));
    // Whether /opt exists, and what / holds, is the machine's: only the lines before are compared.
    EXPECT_TRUE(LocationIn(summary, "ProgramFiles")
                    .starts_with("ProgramFiles\n  source: native-default folder=ProgramFiles\n  path: /opt\n"))
        << summary;
    EXPECT_TRUE(LocationIn(summary, "システムドライブ直下")
                    .starts_with("システムドライブ直下\n  source: native-default folder=SystemDriveRoot\n  path: \\\n"
                                 "  normalised: /\n  obtained: yes\n"))
        << summary;
    EXPECT_EQ(LocationIn(summary, "Tempフォルダ"), "Tempフォルダ\n  source: native-default folder=Temp variable=TMPDIR\n"
                                                 "  path: " + tmpdir_value + "\n  normalised: " + tmpdir +
                                                 "\n  obtained: yes\n");
    EXPECT_EQ(LocationIn(summary, "ミュージックフォルダ"), "ミュージックフォルダ\n  source: user-setting folder=Music\n  path: " +
                                                        home + "/Music\n  normalised: " + home +
                                                        "/Music\n  obtained: yes\n");
    EXPECT_TRUE(summary.ends_with("\n  source: command-line\n  path: \n  normalised: null\n"
                                  "  obtained: no ENOENT 0x80070002 No such file or directory\n"))
        << summary;
  }
}

// With no home at all (no HOME, no account entry), the three locations under it say alike that
// there is no such folder.
TEST_F(ReportE2eTest, WithoutAnyHomeTheFoldersUnderItAreMissing) {
  if (geteuid() != 0) SKIP_FOR(Precondition::kRoot, "to run as a user with no account entry");
  const std::string summary =
      Summary(Report({}, {{"HOME", "<unset>"}, {"USERPROFILE", "<unset>"}},
                     {"/usr/bin/setpriv", "--reuid=54321", "--regid=54321", "--clear-groups"}));
  EXPECT_EQ(LocationIn(summary, "アプリケーションフォルダ"),
            "アプリケーションフォルダ\n  source: profile-lookup profile=Quorvendal\n  path: null\n  normalised: null\n"
            "  obtained: no ENOENT 0x80070003 No such file or directory\n");
  EXPECT_EQ(LocationIn(summary, "ミュージックフォルダ"),
            "ミュージックフォルダ\n  source: native-default folder=Music\n  path: null\n  normalised: null\n"
            "  obtained: no ENOENT 0x80070003 No such file or directory\n");
  EXPECT_EQ(LocationIn(summary, "ユーザーフォルダ"),
            "ユーザーフォルダ\n  source: native-default folder=Profile\n  path: null\n  normalised: null\n"
            "  obtained: no ENOENT 0x80070003 No such file or directory\n");
}

}  // namespace
