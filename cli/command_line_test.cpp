/*
 * Checks ParseCommandLine against tables of argument lists. Each test builds an argument vector
 * with the program's name first and a null after the last argument, parses it, and compares the
 * fields that test is about with the expected ones. The tables cover options mixed with paths,
 * --expect and --summary, repeated --expect files, what --compare refuses, --max-depth's digits,
 * --quiet, an absent argument vector and --as. Usage errors are checked by kind, culprit and
 * other, and the first error met is the one recorded even when --help or --version decides the
 * action.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

namespace {

using Action = CommandLine::Action;
using Usage = CommandLine::UsageError;

// The command line of `arguments`, after the program's name.
CommandLine Parsed(const std::vector<const wchar_t*>& arguments) {
  // The program's name goes first, as in a real argument vector; ParseCommandLine starts reading
  // at index 1, so the name is never taken for a path or an option.
  std::vector<const wchar_t*> argv = {L"storage-probe"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // A null after the last argument, as a real argument vector ends; argc does not count it, so the
  // parser stops at argc before reaching it.
  argv.push_back(nullptr);
  // argc is the size less the null: with two arguments the vector holds four entries and argc is
  // 3.
  return ParseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
}

// Options may come anywhere among the paths, "--" ends them, and a lone "-" is a path. Names match
// exactly: there is no case folding, no unknown short form, and no "=" on an option that takes no
// argument.
TEST(CommandLine, ReadsOptionsAndPathsInTheGnuStyle) {
  const struct {
    std::vector<const wchar_t*> arguments;  // after the program's name
    Action action;
    bool json;
    std::vector<std::wstring> paths;
    // These defaults let the cases without an error leave out the usage and the culprit, which are
    // then expected to stay kNone and empty.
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
    // The trace names a failing case by its count of arguments and its first argument; the first
    // case has none, hence the guarded "none".
    SCOPED_TRACE(testing::PrintToString(c.arguments.size()) + " arguments, first " +
                 (c.arguments.empty() ? std::string("none") : testing::PrintToString(std::wstring(c.arguments[0]))));
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.json, c.json);
    EXPECT_EQ(line.paths, c.paths);
    // The usage is checked even when --help or --version wins: the error met before is still
    // recorded, and only the action differs.
    EXPECT_EQ(line.usage, c.usage);
    EXPECT_EQ(line.culprit, c.culprit);
  }
}

// --expect takes the next argument whatever it is, or what follows "="; it and --summary, and
// --summary and --json, exclude each other.
TEST(CommandLine, ReadsTheExpectationsFileAndTheSummary) {
  // An empty attached argument, as in "--expect=", is a missing argument rather than an empty file
  // name. A refused command line still holds what was read before the refusal, so --summary stays
  // true beside its conflict.
  const struct {
    std::vector<const wchar_t*> arguments;
    Action action;
    std::vector<std::wstring> expect;
    bool summary;
    std::vector<std::wstring> paths;
    Usage usage;
    std::wstring culprit, other;
  } cases[] = {
      {{L"--expect", L"policy.txt"}, Action::kProbe, {L"policy.txt"}, false, {}, Usage::kNone, L"", L""},
      {{L"--expect=policy.txt", L"/a"}, Action::kProbe, {L"policy.txt"}, false, {L"/a"}, Usage::kNone, L"", L""},
      {{L"--expect", L"-"}, Action::kProbe, {L"-"}, false, {}, Usage::kNone, L"", L""},
      {{L"--expect", L"--json"}, Action::kProbe, {L"--json"}, false, {}, Usage::kNone, L"", L""},
      {{L"--", L"--expect", L"x"}, Action::kProbe, {}, false, {L"--expect", L"x"}, Usage::kNone, L"", L""},
      {{L"--expect"}, Action::kUsageError, {}, false, {}, Usage::kMissingArgument, L"--expect", L""},
      {{L"--expect="}, Action::kUsageError, {}, false, {}, Usage::kMissingArgument, L"--expect", L""},
      {{L"--summary", L"/a"}, Action::kProbe, {}, true, {L"/a"}, Usage::kNone, L"", L""},
      {{L"--summary", L"--expect", L"p"}, Action::kUsageError, {L"p"}, true, {}, Usage::kConflict, L"--expect",
       L"--summary"},
      {{L"--json", L"--summary"}, Action::kUsageError, {}, true, {}, Usage::kConflict, L"--json",
       L"--summary"},
      {{L"--summary", L"--help"}, Action::kHelp, {}, true, {}, Usage::kNone, L"", L""},
  };
  for (const auto& c : cases) {
    // Each case has at least one argument, so the trace's c.arguments[0] exists.
    const CommandLine line = Parsed(c.arguments);
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.arguments[0])) + ", " +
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
  // Duplicates of an ordinary file are kept as given. Only a second "-" is refused, whether it
  // comes as a separate argument or after "=", and the list of files still holds it.
  const struct {
    std::vector<const wchar_t*> arguments;
    Action action;
    std::vector<std::wstring> expect;
    std::vector<std::wstring> paths;
    Usage usage;
    std::wstring culprit, other;
  } cases[] = {
      {{L"--expect", L"a", L"--expect", L"b"}, Action::kProbe, {L"a", L"b"}, {}, Usage::kNone, L"", L""},
      {{L"--expect=b", L"/p", L"--expect", L"a", L"--expect=c"}, Action::kProbe, {L"b", L"a", L"c"}, {L"/p"},
       Usage::kNone, L"", L""},
      {{L"--expect", L"a", L"--expect", L"a"}, Action::kProbe, {L"a", L"a"}, {}, Usage::kNone, L"", L""},
      {{L"--expect", L"-", L"--expect=a"}, Action::kProbe, {L"-", L"a"}, {}, Usage::kNone, L"", L""},
      {{L"--expect", L"-", L"--expect", L"-"}, Action::kUsageError, {L"-", L"-"}, {}, Usage::kStandardInputTwice,
       L"--expect", L""},
      {{L"--expect=-", L"--expect", L"a", L"--expect=-"}, Action::kUsageError, {L"-", L"a", L"-"}, {},
       Usage::kStandardInputTwice, L"--expect", L""},
      {{L"--bogus", L"--expect", L"-", L"--expect", L"-"}, Action::kUsageError, {L"-", L"-"}, {},
       Usage::kUnknownOption, L"--bogus", L""},
      {{L"--expect", L"-", L"--expect=-", L"--help"}, Action::kHelp, {L"-", L"-"}, {}, Usage::kStandardInputTwice,
       L"--expect", L""},
      {{L"--expect", L"a", L"--summary", L"--expect", L"b"}, Action::kUsageError, {L"a", L"b"}, {}, Usage::kConflict,
       L"--expect", L"--summary"},
      {{L"--expect", L"a", L"--", L"--expect", L"b"}, Action::kProbe, {L"a"}, {L"--expect", L"b"}, Usage::kNone, L"",
       L""},
  };
  for (const auto& c : cases) {
    const CommandLine line = Parsed(c.arguments);
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.arguments[0])) + ", " +
                 testing::PrintToString(c.arguments.size()) + " arguments");
    EXPECT_EQ(line.action, c.action);
    // The lists are compared whole and in order, so a dropped, reordered or merged entry fails.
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
  // Each case gives the file kept, the usage, and the culprit and other; the action is derived
  // from the usage in the loop.
  const struct {
    std::vector<const wchar_t*> arguments;
    std::wstring compare;
    Usage usage;
    std::wstring culprit, other;
  } cases[] = {
      {{L"--compare", L"base.json"}, L"base.json", Usage::kNone, L"", L""},
      {{L"--compare=base.json"}, L"base.json", Usage::kNone, L"", L""},
      {{L"--compare", L"-"}, L"-", Usage::kNone, L"", L""},
      {{L"--compare", L"--json"}, L"--json", Usage::kNone, L"", L""},  // the next argument, whatever it is
      {{L"--compare"}, L"", Usage::kMissingArgument, L"--compare", L""},
      {{L"--compare="}, L"", Usage::kMissingArgument, L"--compare", L""},
      {{L"--compare", L"b", L"/tmp"}, L"b", Usage::kTakesNoPaths, L"--compare", L"/tmp"},
      {{L"--compare", L"b", L"--", L"-r"}, L"b", Usage::kTakesNoPaths, L"--compare", L"-r"},
      {{L"--compare", L"a", L"--compare", L"b"}, L"b", Usage::kGivenTwice, L"--compare", L""},
      {{L"--json", L"--compare", L"b"}, L"b", Usage::kConflict, L"--compare", L"--json"},
      {{L"--compare", L"b", L"--summary"}, L"b", Usage::kConflict, L"--compare", L"--summary"},
      {{L"--compare", L"b", L"--expect", L"p"}, L"b", Usage::kConflict, L"--compare", L"--expect"},
      {{L"--compare", L"b", L"-r"}, L"b", Usage::kConflict, L"--compare", L"--recursive"},
      {{L"--compare", L"b", L"--only=write"}, L"b", Usage::kConflict, L"--compare", L"--only"},
      {{L"--compare", L"b", L"--exclude=/x"}, L"b", Usage::kConflict, L"--compare", L"--exclude"},
      {{L"--compare", L"b", L"--max-depth", L"2"}, L"b", Usage::kConflict, L"--compare", L"--max-depth"},
      {{L"--compare", L"b", L"-x"}, L"b", Usage::kConflict, L"--compare", L"--one-file-system"},
      {{L"--compare", L"b", L"--given-only"}, L"b", Usage::kConflict, L"--compare", L"--given-only"},
      {{L"--compare", L"b", L"--files0-from=-"}, L"b", Usage::kConflict, L"--compare", L"--files0-from"},
      {{L"--compare", L"b", L"-q"}, L"b", Usage::kConflict, L"--compare", L"--quiet"},
      {{L"--compare", L""}, L"", Usage::kBadArgument, L"--compare", L""},  // not the dialogue
  };
  for (const auto& c : cases) {
    const CommandLine line = Parsed(c.arguments);
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.arguments.back())) + ", " +
                 testing::PrintToString(c.arguments.size()) + " arguments");
    // Every case without an error is a probe and every refused one a usage error, since no case
    // asks for help or the version.
    EXPECT_EQ(line.action, c.usage == Usage::kNone ? Action::kProbe : Action::kUsageError);
    // A second --compare is refused yet still replaces the first file, and an empty argument
    // leaves the file empty.
    EXPECT_EQ(line.compareFile, c.compare);
    EXPECT_EQ(line.usage, c.usage);
    EXPECT_EQ(line.culprit, c.culprit);
    EXPECT_EQ(line.other, c.other);
  }
}

// --max-depth takes a whole number of at most nine digits and nothing else: the characters just
// before '0' and just after '9' are no digits, nor is a sign; a scan's options need --recursive.
TEST(CommandLine, TakesADepthOfDigitsAlone) {
  // hasMaxDepth and maxDepth are set only by a valid argument, so a refused one leaves them false
  // and 0. A valid depth given without --recursive is kept even though the combination is refused.
  const struct {
    std::vector<const wchar_t*> arguments;
    bool hasMaxDepth;
    std::size_t maxDepth;
    Usage usage;
    std::wstring culprit, other;
  } cases[] = {
      {{L"-r", L"--json", L"--max-depth", L"0"}, true, 0, Usage::kNone, L"", L""},
      {{L"-r", L"--json", L"--max-depth=907"}, true, 907, Usage::kNone, L"", L""},
      {{L"-r", L"--json", L"--max-depth", L"999999999"}, true, 999999999, Usage::kNone, L"", L""},
      {{L"-r", L"--json", L"--max-depth", L"1a"}, false, 0, Usage::kBadArgument, L"--max-depth", L"1a"},
      {{L"-r", L"--json", L"--max-depth=:"}, false, 0, Usage::kBadArgument, L"--max-depth", L":"},
      {{L"-r", L"--json", L"--max-depth", L"1/"}, false, 0, Usage::kBadArgument, L"--max-depth", L"1/"},
      {{L"-r", L"--json", L"--max-depth", L"-1"}, false, 0, Usage::kBadArgument, L"--max-depth", L"-1"},
      {{L"-r", L"--json", L"--max-depth", L"+1"}, false, 0, Usage::kBadArgument, L"--max-depth", L"+1"},
      {{L"-r", L"--json", L"--max-depth", L" 1"}, false, 0, Usage::kBadArgument, L"--max-depth", L" 1"},
      {{L"-r", L"--json", L"--max-depth", L"1234567890"}, false, 0, Usage::kBadArgument, L"--max-depth",
       L"1234567890"},
      {{L"-r", L"--json", L"--max-depth", L""}, false, 0, Usage::kBadArgument, L"--max-depth", L""},
      {{L"-r", L"--json", L"--max-depth="}, false, 0, Usage::kMissingArgument, L"--max-depth", L""},
      {{L"--json", L"--max-depth", L"2"}, true, 2, Usage::kNeedsOption, L"--max-depth", L"'--recursive'"},
      {{L"--json", L"--exclude=/x", L"-x"}, false, 0, Usage::kNeedsOption, L"--exclude", L"'--recursive'"},
  };
  for (const auto& c : cases) {
    // Nine digits at most keep the largest accepted value, 999999999, well within std::size_t as
    // the digits are accumulated.
    const CommandLine line = Parsed(c.arguments);
    SCOPED_TRACE(testing::PrintToString(c.arguments.size()) + " arguments, last " +
                 testing::PrintToString(std::wstring(c.arguments.back())));
    // The action follows the usage, since none of these cases asks for help.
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
  // The rules are checked in a fixed order, so with --quiet and --json but no --expect it is the
  // missing --expect that is named, not the conflict.
  const struct {
    std::vector<const wchar_t*> arguments;
    Usage usage;
    std::wstring culprit, other;
  } cases[] = {
      {{L"-q", L"--expect", L"p"}, Usage::kNone, L"", L""},
      {{L"--quiet", L"--expect=p", L"--json"}, Usage::kConflict, L"--quiet", L"--json"},
      {{L"--json", L"-q", L"--expect", L"p"}, Usage::kConflict, L"--quiet", L"--json"},
      {{L"--quiet", L"--json"}, Usage::kNeedsOption, L"--quiet", L"'--expect'"},
      {{L"-q"}, Usage::kNeedsOption, L"--quiet", L"'--expect'"},
  };
  for (const auto& c : cases) {
    const CommandLine line = Parsed(c.arguments);
    SCOPED_TRACE(testing::PrintToString(c.arguments.size()) + " arguments, first " +
                 testing::PrintToString(std::wstring(c.arguments.front())));
    EXPECT_EQ(line.action, c.usage == Usage::kNone ? Action::kProbe : Action::kUsageError);
    // The flag is set as soon as the option is read, before the combinations are checked, so it is
    // true in every case, refused or not.
    EXPECT_TRUE(line.quiet);
    EXPECT_EQ(line.usage, c.usage);
    EXPECT_EQ(line.culprit, c.culprit);
    EXPECT_EQ(line.other, c.other);
  }
}

// With no arguments, not even the program's name, the parser reads nothing and the command line is
// the default probe.
TEST(CommandLine, NoArgumentVectorIsTheProbe) {
  EXPECT_EQ(ParseCommandLine(0, nullptr).action, Action::kProbe);
}

// An account is named once, and by something: an empty one, or a second, is not silently dropped.
TEST(CommandLine, TakesOneAccountToProbeAs) {
  // A refused argument leaves --as as it was, here empty, while a second valid --as replaces the
  // first and is still reported as given twice. --files0-from appears here because its empty
  // argument is refused the same way.
  const struct {
    std::vector<const wchar_t*> arguments;
    std::wstring as;
    Usage usage;
    std::wstring culprit;
  } cases[] = {
      {{L"--as", L"nobody", L"--json"}, L"nobody", Usage::kNone, L""},
      {{L"--as=65534"}, L"65534", Usage::kNone, L""},
      {{L"--as", L""}, L"", Usage::kBadArgument, L"--as"},
      {{L"--as"}, L"", Usage::kMissingArgument, L"--as"},
      {{L"--as", L"nobody", L"--as", L"root"}, L"root", Usage::kGivenTwice, L"--as"},
      {{L"--json", L"--files0-from", L""}, L"", Usage::kBadArgument, L"--files0-from"},
      // USER[:GROUP]: a group after one ':', neither part empty; the names are the engine's to look up.
      {{L"--as", L"4242:nogroup"}, L"4242:nogroup", Usage::kNone, L""},
      {{L"--as=nobody:65534"}, L"nobody:65534", Usage::kNone, L""},
      {{L"--as", L":nogroup"}, L"", Usage::kBadArgument, L"--as"},
      {{L"--as", L"nobody:"}, L"", Usage::kBadArgument, L"--as"},
      {{L"--as", L":"}, L"", Usage::kBadArgument, L"--as"},
      {{L"--as", L"nobody:nogroup:x"}, L"", Usage::kBadArgument, L"--as"},
  };
  for (const auto& c : cases) {
    const CommandLine line = Parsed(c.arguments);
    SCOPED_TRACE(testing::PrintToString(c.arguments.size()) + " arguments: " +
                 testing::PrintToString(std::wstring(c.arguments.back())));
    EXPECT_EQ(line.as, c.as);
    EXPECT_EQ(line.usage, c.usage);
    EXPECT_EQ(line.culprit, c.culprit);
    // The argument refused is named as given.
    if (c.usage == Usage::kBadArgument && c.culprit == L"--as") {
      EXPECT_EQ(line.other, c.arguments.back());
    }
  }
}

}  // namespace
