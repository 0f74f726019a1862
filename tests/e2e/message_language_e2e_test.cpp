// Messages are English whatever locale is installed: the dialogue's locale is for its encoding.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/probe_fixture.h"

namespace {

constexpr char kJapaneseNoSuchFile[] = "そのようなファイルやディレクトリはありません";

class MessageLanguageE2eTest : public ProbeFixture {
 protected:
  void SetUp() override {
    // A Japanese locale of the test's own, found through LOCPATH.
    RunOptions build;
    build.environment = {"PATH=/usr/bin:/bin"};
    build.arguments = {"-i", "ja_JP", "-f", "UTF-8", scratch_ / "locales/ja_JP.UTF-8"};
    scratch_.MakeDir("locales");
    const RunResult made = RunProgram("/usr/bin/localedef", build);
    ASSERT_EQ(made.exit_status, 0) << "localedef (package locales) could not build ja_JP.UTF-8: " << made.errors;
    japanese_ = {"LOCPATH=" + scratch_ / "locales", "LC_ALL=ja_JP.UTF-8"};
#if defined(__SANITIZE_ADDRESS__)
    // The C library keeps the list of locale folders it read from LOCPATH for the life of the
    // process, which the leak checker would count against the program.
    japanese_.push_back("ASAN_OPTIONS=detect_leaks=0");
#endif
  }

  std::vector<std::string> japanese_;
};

TEST_F(MessageLanguageE2eTest, MessagesAreEnglishWhereAJapaneseLocaleIsInstalled) {
  // The control: with this locale the C library's own messages do turn Japanese (else this test
  // would prove nothing).
  RunOptions control;
  control.environment = japanese_;
  control.environment.push_back("PATH=/usr/bin:/bin");
  control.arguments = {scratch_ / "missing"};
  const RunResult listed = RunProgram("/usr/bin/ls", control);
  ASSERT_NE(listed.errors.find(kJapaneseNoSuchFile), std::string::npos)
      << "the control stayed English (package libc-l10n missing?): " << listed.errors;

  RunOptions options;
  options.environment = Environment();
  options.environment.insert(options.environment.end(), japanese_.begin(), japanese_.end());
  options.output_file = "/dev/full";
  options.arguments = {"--json"};
  const RunResult full = RunProgram(STORAGE_PROBE_BINARY, options);
  EXPECT_EQ(full.exit_status, 1);
  EXPECT_EQ(full.errors, "storage-probe: cannot write to standard output: No space left on device\n");

  options.output_file.clear();
  options.arguments = {"--expect", scratch_ / "missing"};
  const RunResult expecting = RunProgram(STORAGE_PROBE_BINARY, options);
  EXPECT_EQ(expecting.exit_status, 2);
  EXPECT_EQ(expecting.errors, "storage-probe: " + scratch_ / "missing" + ": No such file or directory\n");

  options.arguments = {"--json", scratch_ / "missing"};
  const RunResult report = RunProgram(STORAGE_PROBE_BINARY, options);
  EXPECT_EQ(report.exit_status, 0);
  EXPECT_EQ(report.output.find(kJapaneseNoSuchFile), std::string::npos);
  EXPECT_NE(report.output.find("\"message\": \"No such file or directory\""), std::string::npos);
}

}  // namespace
