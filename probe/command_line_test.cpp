/*
 * Table-driven tests of ParseCommandLine. Each case builds a C-style argument vector, with the
 * program's name first and a null at the end. Each case then checks the action, the json flag, the
 * paths and the recorded unknown option.
 */
#include "probe/command_line.h"

#include <gtest/gtest.h>

namespace {

using Action = CommandLine::Action;

TEST(CommandLine, ReadsOptionsAndPathsInTheGnuStyle) {
  const struct {
    std::vector<const wchar_t*> arguments;  // after the program's name
    Action action;
    bool json;
    std::vector<std::wstring> paths;
    std::wstring unknown;
  } cases[] = {
      {{}, Action::kProbe, false, {}, L""},
      {{L"--json"}, Action::kProbe, true, {}, L""},
      {{L"/a", L"--json", L"b"}, Action::kProbe, true, {L"/a", L"b"}, L""},  // options anywhere
      {{L"--", L"--json", L"-x"}, Action::kProbe, false, {L"--json", L"-x"}, L""},  // "--" ends them
      {{L"-"}, Action::kProbe, false, {L"-"}, L""},
      {{L"--help"}, Action::kHelp, false, {}, L""},
      {{L"--bogus", L"--help"}, Action::kHelp, false, {}, L"--bogus"},  // help wins
      {{L"--version", L"/a"}, Action::kVersion, false, {L"/a"}, L""},
      {{L"--help", L"--version"}, Action::kHelp, false, {}, L""},
      {{L"--bogus", L"-x"}, Action::kUsageError, false, {}, L"--bogus"},  // the first one is named
      {{L"-j"}, Action::kUsageError, false, {}, L"-j"},
      {{L"--JSON"}, Action::kUsageError, false, {}, L"--JSON"},
      {{L"--json=yes"}, Action::kUsageError, false, {}, L"--json=yes"},
  };
  for (const auto& c : cases) {
    std::vector<const wchar_t*> argv = {L"storage-probe"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // The null mirrors a real argv, whose last element is null.
    argv.push_back(nullptr);
    // argc counts the name and the arguments but not the null; for example, {L"--help"} gives argc
    // 2.
    const CommandLine line = ParseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
    // A failing case is identified by its argument count and first argument, because the case
    // table has no names.
    SCOPED_TRACE(testing::PrintToString(c.arguments.size()) + " arguments, first " +
                 (c.arguments.empty() ? std::string("none") : testing::PrintToString(std::wstring(c.arguments[0]))));
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.json, c.json);
    EXPECT_EQ(line.paths, c.paths);
    EXPECT_EQ(line.unknown, c.unknown);
  }
}

// With argc 0 the loop never reads the null argv, so the default kProbe action stands.
TEST(CommandLine, NoArgumentVectorIsTheProbe) {
  EXPECT_EQ(ParseCommandLine(0, nullptr).action, Action::kProbe);
}

}  // namespace
