#include "cli/command_line.h"

#include <gtest/gtest.h>

namespace {

using Action = CommandLine::Action;
using Usage = CommandLine::UsageError;

// The command line of `arguments`, after the program's name.
CommandLine Parsed(const std::vector<const char*>& arguments) {
  std::vector<const char*> argv = {"storage-probe"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
}

TEST(CommandLine, ReadsOptionsAndPathsInTheGnuStyle) {
  const struct {
    std::vector<const char*> arguments;  // after the program's name
    Action action;
    bool json;
    std::vector<std::string> paths;
    Usage usage = Usage::kNone;
    std::string culprit = "";
  } cases[] = {
      {{}, Action::kProbe, false, {}},
      {{"--json"}, Action::kProbe, true, {}},
      {{"/a", "--json", "b"}, Action::kProbe, true, {"/a", "b"}},  // options anywhere
      {{"--", "--json", "-x"}, Action::kProbe, false, {"--json", "-x"}},  // "--" ends them
      {{"-"}, Action::kProbe, false, {"-"}},
      {{"--help"}, Action::kHelp, false, {}},
      {{"--bogus", "--help"}, Action::kHelp, false, {}, Usage::kUnknownOption, "--bogus"},  // help wins
      {{"--version", "/a"}, Action::kVersion, false, {"/a"}},
      {{"--help", "--version"}, Action::kHelp, false, {}},
      {{"--bogus", "-x"}, Action::kUsageError, false, {}, Usage::kUnknownOption, "--bogus"},  // the first
      {{"-j"}, Action::kUsageError, false, {}, Usage::kUnknownOption, "-j"},
      {{"--JSON"}, Action::kUsageError, false, {}, Usage::kUnknownOption, "--JSON"},
      {{"--json=yes"}, Action::kUsageError, false, {}, Usage::kUnknownOption, "--json=yes"},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"storage-probe"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    argv.push_back(nullptr);
    const CommandLine line = ParseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
    SCOPED_TRACE(testing::PrintToString(c.arguments.size()) + " arguments, first " +
                 (c.arguments.empty() ? std::string("none") : testing::PrintToString(std::string(c.arguments[0]))));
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
    std::vector<const char*> arguments;
    Action action;
    std::vector<std::string> expect;
    bool summary;
    std::vector<std::string> paths;
    Usage usage;
    std::string culprit, other;
  } cases[] = {
      {{"--expect", "policy.txt"}, Action::kProbe, {"policy.txt"}, false, {}, Usage::kNone, "", ""},
      {{"--expect=policy.txt", "/a"}, Action::kProbe, {"policy.txt"}, false, {"/a"}, Usage::kNone, "", ""},
      {{"--expect", "-"}, Action::kProbe, {"-"}, false, {}, Usage::kNone, "", ""},
      {{"--expect", "--json"}, Action::kProbe, {"--json"}, false, {}, Usage::kNone, "", ""},
      {{"--", "--expect", "x"}, Action::kProbe, {}, false, {"--expect", "x"}, Usage::kNone, "", ""},
      {{"--expect"}, Action::kUsageError, {}, false, {}, Usage::kMissingArgument, "--expect", ""},
      {{"--expect="}, Action::kUsageError, {}, false, {}, Usage::kMissingArgument, "--expect", ""},
      {{"--summary", "/a"}, Action::kProbe, {}, true, {"/a"}, Usage::kNone, "", ""},
      {{"--summary", "--expect", "p"}, Action::kUsageError, {"p"}, true, {}, Usage::kConflict, "--expect",
       "--summary"},
      {{"--json", "--summary"}, Action::kUsageError, {}, true, {}, Usage::kConflict, "--json",
       "--summary"},
      {{"--summary", "--help"}, Action::kHelp, {}, true, {}, Usage::kNone, "", ""},
  };
  for (const auto& c : cases) {
    const CommandLine line = Parsed(c.arguments);
    SCOPED_TRACE(testing::PrintToString(std::string(c.arguments[0])) + ", " +
                 testing::PrintToString(c.arguments.size()) + " arguments");
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.expectFiles, c.expect);
    EXPECT_EQ(line.summary, c.summary);
    EXPECT_EQ(line.paths, c.paths);
    EXPECT_EQ(line.usage, c.usage);
    EXPECT_EQ(line.culprit, c.culprit);
    EXPECT_EQ(line.other, c.other);
  }
}

// Every --expect is kept, in the order given, whichever form names it; standard input can be read
// only once, so a second "-" is a usage error (the first error met is still the one named).
TEST(CommandLine, KeepsEveryExpectationsFileInOrder) {
  const struct {
    std::vector<const char*> arguments;
    Action action;
    std::vector<std::string> expect;
    std::vector<std::string> paths;
    Usage usage;
    std::string culprit, other;
  } cases[] = {
      {{"--expect", "a", "--expect", "b"}, Action::kProbe, {"a", "b"}, {}, Usage::kNone, "", ""},
      {{"--expect=b", "/p", "--expect", "a", "--expect=c"}, Action::kProbe, {"b", "a", "c"}, {"/p"},
       Usage::kNone, "", ""},
      {{"--expect", "a", "--expect", "a"}, Action::kProbe, {"a", "a"}, {}, Usage::kNone, "", ""},
      {{"--expect", "-", "--expect=a"}, Action::kProbe, {"-", "a"}, {}, Usage::kNone, "", ""},
      {{"--expect", "-", "--expect", "-"}, Action::kUsageError, {"-", "-"}, {}, Usage::kStandardInputTwice,
       "--expect", ""},
      {{"--expect=-", "--expect", "a", "--expect=-"}, Action::kUsageError, {"-", "a", "-"}, {},
       Usage::kStandardInputTwice, "--expect", ""},
      {{"--bogus", "--expect", "-", "--expect", "-"}, Action::kUsageError, {"-", "-"}, {},
       Usage::kUnknownOption, "--bogus", ""},
      {{"--expect", "-", "--expect=-", "--help"}, Action::kHelp, {"-", "-"}, {}, Usage::kStandardInputTwice,
       "--expect", ""},
      {{"--expect", "a", "--summary", "--expect", "b"}, Action::kUsageError, {"a", "b"}, {}, Usage::kConflict,
       "--expect", "--summary"},
      {{"--expect", "a", "--", "--expect", "b"}, Action::kProbe, {"a"}, {"--expect", "b"}, Usage::kNone, "",
       ""},
  };
  for (const auto& c : cases) {
    const CommandLine line = Parsed(c.arguments);
    SCOPED_TRACE(testing::PrintToString(std::string(c.arguments[0])) + ", " +
                 testing::PrintToString(c.arguments.size()) + " arguments");
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.expectFiles, c.expect);
    EXPECT_EQ(line.paths, c.paths);
    EXPECT_EQ(line.usage, c.usage);
    EXPECT_EQ(line.culprit, c.culprit);
    EXPECT_EQ(line.other, c.other);
  }
}

// --compare takes its file (standard input too) and nothing that its baseline records: no path,
// no other mode, no option of the scan; each is named with it.
TEST(CommandLine, ComparesWithABaselineAloneAndRefusesWhatItRecords) {
  const struct {
    std::vector<const char*> arguments;
    std::string compare;
    Usage usage;
    std::string culprit, other;
  } cases[] = {
      {{"--compare", "base.json"}, "base.json", Usage::kNone, "", ""},
      {{"--compare=base.json"}, "base.json", Usage::kNone, "", ""},
      {{"--compare", "-"}, "-", Usage::kNone, "", ""},
      {{"--compare", "--json"}, "--json", Usage::kNone, "", ""},  // the next argument, whatever it is
      {{"--compare"}, "", Usage::kMissingArgument, "--compare", ""},
      {{"--compare="}, "", Usage::kMissingArgument, "--compare", ""},
      {{"--compare", "b", "/tmp"}, "b", Usage::kTakesNoPaths, "--compare", "/tmp"},
      {{"--compare", "b", "--", "-r"}, "b", Usage::kTakesNoPaths, "--compare", "-r"},
      {{"--compare", "a", "--compare", "b"}, "b", Usage::kGivenTwice, "--compare", ""},
      {{"--json", "--compare", "b"}, "b", Usage::kConflict, "--compare", "--json"},
      {{"--compare", "b", "--summary"}, "b", Usage::kConflict, "--compare", "--summary"},
      {{"--compare", "b", "--expect", "p"}, "b", Usage::kConflict, "--compare", "--expect"},
      {{"--compare", "b", "-r"}, "b", Usage::kConflict, "--compare", "--recursive"},
      {{"--compare", "b", "--only=write"}, "b", Usage::kConflict, "--compare", "--only"},
      {{"--compare", "b", "--exclude=/x"}, "b", Usage::kConflict, "--compare", "--exclude"},
      {{"--compare", "b", "--max-depth", "2"}, "b", Usage::kConflict, "--compare", "--max-depth"},
      {{"--compare", "b", "-x"}, "b", Usage::kConflict, "--compare", "--one-file-system"},
      {{"--compare", "b", "--given-only"}, "b", Usage::kConflict, "--compare", "--given-only"},
      {{"--compare", "b", "--files0-from=-"}, "b", Usage::kConflict, "--compare", "--files0-from"},
      {{"--compare", "b", "-q"}, "b", Usage::kConflict, "--compare", "--quiet"},
      {{"--compare", ""}, "", Usage::kBadArgument, "--compare", ""},  // not the dialogue
  };
  for (const auto& c : cases) {
    const CommandLine line = Parsed(c.arguments);
    SCOPED_TRACE(testing::PrintToString(std::string(c.arguments.back())) + ", " +
                 testing::PrintToString(c.arguments.size()) + " arguments");
    EXPECT_EQ(line.action, c.usage == Usage::kNone ? Action::kProbe : Action::kUsageError);
    EXPECT_EQ(line.compareFile, c.compare);
    EXPECT_EQ(line.usage, c.usage);
    EXPECT_EQ(line.culprit, c.culprit);
    EXPECT_EQ(line.other, c.other);
  }
}

// --max-depth takes a whole number of at most nine digits and nothing else: the characters just
// before '0' and just after '9' are no digits, nor is a sign; a scan's options need --recursive.
TEST(CommandLine, TakesADepthOfDigitsAlone) {
  const struct {
    std::vector<const char*> arguments;
    bool hasMaxDepth;
    std::size_t maxDepth;
    Usage usage;
    std::string culprit, other;
  } cases[] = {
      {{"-r", "--json", "--max-depth", "0"}, true, 0, Usage::kNone, "", ""},
      {{"-r", "--json", "--max-depth=907"}, true, 907, Usage::kNone, "", ""},
      {{"-r", "--json", "--max-depth", "999999999"}, true, 999999999, Usage::kNone, "", ""},
      {{"-r", "--json", "--max-depth", "1a"}, false, 0, Usage::kBadArgument, "--max-depth", "1a"},
      {{"-r", "--json", "--max-depth=:"}, false, 0, Usage::kBadArgument, "--max-depth", ":"},
      {{"-r", "--json", "--max-depth", "1/"}, false, 0, Usage::kBadArgument, "--max-depth", "1/"},
      {{"-r", "--json", "--max-depth", "-1"}, false, 0, Usage::kBadArgument, "--max-depth", "-1"},
      {{"-r", "--json", "--max-depth", "+1"}, false, 0, Usage::kBadArgument, "--max-depth", "+1"},
      {{"-r", "--json", "--max-depth", " 1"}, false, 0, Usage::kBadArgument, "--max-depth", " 1"},
      {{"-r", "--json", "--max-depth", "1234567890"}, false, 0, Usage::kBadArgument, "--max-depth",
       "1234567890"},
      {{"-r", "--json", "--max-depth", ""}, false, 0, Usage::kBadArgument, "--max-depth", ""},
      {{"-r", "--json", "--max-depth="}, false, 0, Usage::kMissingArgument, "--max-depth", ""},
      {{"--json", "--max-depth", "2"}, true, 2, Usage::kNeedsOption, "--max-depth", "'--recursive'"},
      {{"--json", "--exclude=/x", "-x"}, false, 0, Usage::kNeedsOption, "--exclude", "'--recursive'"},
  };
  for (const auto& c : cases) {
    const CommandLine line = Parsed(c.arguments);
    SCOPED_TRACE(testing::PrintToString(c.arguments.size()) + " arguments, last " +
                 testing::PrintToString(std::string(c.arguments.back())));
    EXPECT_EQ(line.action, c.usage == Usage::kNone ? Action::kProbe : Action::kUsageError);
    EXPECT_EQ(line.hasMaxDepth, c.hasMaxDepth);
    EXPECT_EQ(line.maxDepth, c.maxDepth);
    EXPECT_EQ(line.usage, c.usage);
    EXPECT_EQ(line.culprit, c.culprit);
    EXPECT_EQ(line.other, c.other);
  }
}

// --quiet is the verdict's alone: it needs --expect, and --json, which would write a report to
// the same output, excludes it whether --expect is given or not.
TEST(CommandLine, QuietIsTheVerdictsAlone) {
  const struct {
    std::vector<const char*> arguments;
    Usage usage;
    std::string culprit, other;
  } cases[] = {
      {{"-q", "--expect", "p"}, Usage::kNone, "", ""},
      {{"--quiet", "--expect=p", "--json"}, Usage::kConflict, "--quiet", "--json"},
      {{"--json", "-q", "--expect", "p"}, Usage::kConflict, "--quiet", "--json"},
      {{"--quiet", "--json"}, Usage::kNeedsOption, "--quiet", "'--expect'"},
      {{"-q"}, Usage::kNeedsOption, "--quiet", "'--expect'"},
  };
  for (const auto& c : cases) {
    const CommandLine line = Parsed(c.arguments);
    SCOPED_TRACE(testing::PrintToString(c.arguments.size()) + " arguments, first " +
                 testing::PrintToString(std::string(c.arguments.front())));
    EXPECT_EQ(line.action, c.usage == Usage::kNone ? Action::kProbe : Action::kUsageError);
    EXPECT_TRUE(line.quiet);
    EXPECT_EQ(line.usage, c.usage);
    EXPECT_EQ(line.culprit, c.culprit);
    EXPECT_EQ(line.other, c.other);
  }
}

TEST(CommandLine, NoArgumentVectorIsTheProbe) {
  EXPECT_EQ(ParseCommandLine(0, nullptr).action, Action::kProbe);
}

// An account is named once, and by something: an empty one, or a second, is not silently dropped.
TEST(CommandLine, TakesOneAccountToProbeAs) {
  const struct {
    std::vector<const char*> arguments;
    std::string as;
    Usage usage;
    std::string culprit;
  } cases[] = {
      {{"--as", "nobody", "--json"}, "nobody", Usage::kNone, ""},
      {{"--as=65534"}, "65534", Usage::kNone, ""},
      {{"--as", ""}, "", Usage::kBadArgument, "--as"},
      {{"--as"}, "", Usage::kMissingArgument, "--as"},
      {{"--as", "nobody", "--as", "root"}, "root", Usage::kGivenTwice, "--as"},
      {{"--json", "--files0-from", ""}, "", Usage::kBadArgument, "--files0-from"},
      // USER[:GROUP]: a group after one ':', neither part empty; the names are the engine's to look up.
      {{"--as", "4242:nogroup"}, "4242:nogroup", Usage::kNone, ""},
      {{"--as=nobody:65534"}, "nobody:65534", Usage::kNone, ""},
      {{"--as", ":nogroup"}, "", Usage::kBadArgument, "--as"},
      {{"--as", "nobody:"}, "", Usage::kBadArgument, "--as"},
      {{"--as", ":"}, "", Usage::kBadArgument, "--as"},
      {{"--as", "nobody:nogroup:x"}, "", Usage::kBadArgument, "--as"},
  };
  for (const auto& c : cases) {
    const CommandLine line = Parsed(c.arguments);
    SCOPED_TRACE(testing::PrintToString(c.arguments.size()) + " arguments: " +
                 testing::PrintToString(std::string(c.arguments.back())));
    EXPECT_EQ(line.as, c.as);
    EXPECT_EQ(line.usage, c.usage);
    EXPECT_EQ(line.culprit, c.culprit);
    // The argument refused is named as given.
    if (c.usage == Usage::kBadArgument && c.culprit == "--as") {
      EXPECT_EQ(line.other, c.arguments.back());
    }
  }
}

}  // namespace
