#include "cli/command_line.h"

#include <gtest/gtest.h>

namespace {

using Action = CommandLine::Action;
using Usage = CommandLine::UsageError;

TEST(CommandLine, ReadsOptionsAndPathsInTheGnuStyle) {
  const struct {
    std::vector<const wchar_t*> arguments;  // after the program's name
    Action action;
    bool json;
    std::vector<std::wstring> paths;
    Usage usage = Usage::kNone;
    std::wstring culprit = L"";
  } cases[] = {
      {{}, Action::kProbe, false, {}},
      {{L"--json"}, Action::kProbe, true, {}},
      {{L"/a", L"--json", L"b"}, Action::kProbe, true, {L"/a", L"b"}},  // options anywhere
      {{L"--", L"--json", L"-x"}, Action::kProbe, false, {L"--json", L"-x"}},  // "--" ends them
      {{L"-"}, Action::kProbe, false, {L"-"}},
      {{L"--help"}, Action::kHelp, false, {}},
      {{L"--bogus", L"--help"}, Action::kHelp, false, {}, Usage::kUnknownOption, L"--bogus"},  // help wins
      {{L"--version", L"/a"}, Action::kVersion, false, {L"/a"}},
      {{L"--help", L"--version"}, Action::kHelp, false, {}},
      {{L"--bogus", L"-x"}, Action::kUsageError, false, {}, Usage::kUnknownOption, L"--bogus"},  // the first
      {{L"-j"}, Action::kUsageError, false, {}, Usage::kUnknownOption, L"-j"},
      {{L"--JSON"}, Action::kUsageError, false, {}, Usage::kUnknownOption, L"--JSON"},
      {{L"--json=yes"}, Action::kUsageError, false, {}, Usage::kUnknownOption, L"--json=yes"},
  };
  for (const auto& c : cases) {
    std::vector<const wchar_t*> argv = {L"storage-probe"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    argv.push_back(nullptr);
    const CommandLine line = ParseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
    SCOPED_TRACE(testing::PrintToString(c.arguments.size()) + " arguments, first " +
                 (c.arguments.empty() ? std::string("none") : testing::PrintToString(std::wstring(c.arguments[0]))));
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.json, c.json);
    EXPECT_EQ(line.paths, c.paths);
    EXPECT_EQ(line.usage, c.usage);
    EXPECT_EQ(line.culprit, c.culprit);
  }
}

// --expect takes the next argument whatever it is, or what follows "="; it and --summary, and
// --summary and --json, exclude each other.
TEST(CommandLine, ReadsTheExpectationsFileAndTheSummary) {
  const struct {
    std::vector<const wchar_t*> arguments;
    Action action;
    std::optional<std::wstring> expect;
    bool summary;
    std::vector<std::wstring> paths;
    Usage usage;
    std::wstring culprit, other;
  } cases[] = {
      {{L"--expect", L"policy.txt"}, Action::kProbe, L"policy.txt", false, {}, Usage::kNone, L"", L""},
      {{L"--expect=policy.txt", L"/a"}, Action::kProbe, L"policy.txt", false, {L"/a"}, Usage::kNone, L"", L""},
      {{L"--expect", L"-"}, Action::kProbe, L"-", false, {}, Usage::kNone, L"", L""},
      {{L"--expect", L"--json"}, Action::kProbe, L"--json", false, {}, Usage::kNone, L"", L""},
      {{L"--", L"--expect", L"x"}, Action::kProbe, std::nullopt, false, {L"--expect", L"x"}, Usage::kNone, L"", L""},
      {{L"--expect"}, Action::kUsageError, std::nullopt, false, {}, Usage::kMissingArgument, L"--expect", L""},
      {{L"--expect="}, Action::kUsageError, std::nullopt, false, {}, Usage::kMissingArgument, L"--expect", L""},
      {{L"--summary", L"/a"}, Action::kProbe, std::nullopt, true, {L"/a"}, Usage::kNone, L"", L""},
      {{L"--summary", L"--expect", L"p"}, Action::kUsageError, L"p", true, {}, Usage::kConflict, L"--expect",
       L"--summary"},
      {{L"--json", L"--summary"}, Action::kUsageError, std::nullopt, true, {}, Usage::kConflict, L"--json",
       L"--summary"},
      {{L"--summary", L"--help"}, Action::kHelp, std::nullopt, true, {}, Usage::kNone, L"", L""},
  };
  for (const auto& c : cases) {
    std::vector<const wchar_t*> argv = {L"storage-probe"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    argv.push_back(nullptr);
    const CommandLine line = ParseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.arguments[0])) + ", " +
                 testing::PrintToString(c.arguments.size()) + " arguments");
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.expectFile, c.expect);
    EXPECT_EQ(line.summary, c.summary);
    EXPECT_EQ(line.paths, c.paths);
    EXPECT_EQ(line.usage, c.usage);
    EXPECT_EQ(line.culprit, c.culprit);
    EXPECT_EQ(line.other, c.other);
  }
}

TEST(CommandLine, NoArgumentVectorIsTheProbe) {
  EXPECT_EQ(ParseCommandLine(0, nullptr).action, Action::kProbe);
}

}  // namespace
