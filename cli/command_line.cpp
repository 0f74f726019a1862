#include "cli/command_line.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "words/right_names.h"

namespace {

void SetUsageError(CommandLine& line, CommandLine::UsageError error, std::string_view culprit,
                   std::string_view other = {}) {
  if (line.usage != CommandLine::UsageError::kNone) return;  // the first one is named
  line.usage = error;
  line.culprit = culprit;
  line.other = other;
}

// Keeps `file` as the next expectations file; standard input, read to its end by the first "-",
// has nothing left for a second one, so that is a usage error rather than an empty file.
void AddExpectFile(CommandLine& line, std::string_view file) {
  if (file == "-" && std::find(line.expectFiles.begin(), line.expectFiles.end(), "-") != line.expectFiles.end()) {
    SetUsageError(line, CommandLine::UsageError::kStandardInputTwice, "--expect");
  }
  line.expectFiles.emplace_back(file);
}

// Reads --max-depth's argument: a whole number, nothing else.
void SetMaxDepth(CommandLine& line, std::string_view value) {
  std::size_t depth = 0;
  bool valid = !value.empty() && value.size() <= 9;
  for (const char c : value) {
    valid = valid && c >= '0' && c <= '9';
    depth = depth * 10 + static_cast<std::size_t>(c - '0');
  }
  if (!valid) return SetUsageError(line, CommandLine::UsageError::kBadArgument, "--max-depth", value);
  line.hasMaxDepth = true;
  line.maxDepth = depth;
}

// Reads --only's argument: rights among read, list and write, separated by commas.
void SetOnly(CommandLine& line, std::string_view value) {
  line.only = true;
  for (std::size_t at = 0; at <= value.size();) {
    const std::size_t end = std::min(value.find(',', at), value.size());
    const std::string_view right = value.substr(at, end - at);
    const std::optional<Right> named = ParseRight(right);
    if (!named) return SetUsageError(line, CommandLine::UsageError::kBadArgument, "--only", value);
    (*named == Right::kRead ? line.onlyRead : *named == Right::kList ? line.onlyList : line.onlyWrite) = true;
    at = end + 1;
  }
}

// Reads --as's argument, given once: USER or USER:GROUP, neither empty. A name holds no ':' (the
// account and group databases separate their fields by it), so a second one is wrong too.
void SetAs(CommandLine& line, std::string_view value) {
  if (!line.as.empty()) SetUsageError(line, CommandLine::UsageError::kGivenTwice, "--as");
  const std::size_t colon = value.find(':');
  const bool valid = colon == std::string_view::npos ||
                     (colon > 0 && colon + 1 < value.size() && value.find(':', colon + 1) == std::string_view::npos);
  if (!valid) return SetUsageError(line, CommandLine::UsageError::kBadArgument, "--as", value);
  line.as = value;
}

// Reads --compare's argument, given once: the baseline's file.
void SetCompare(CommandLine& line, std::string_view file) {
  if (!line.compareFile.empty()) SetUsageError(line, CommandLine::UsageError::kGivenTwice, "--compare");
  line.compareFile = file;
}

// Refuses with --compare every path and every option its baseline records or that makes another
// mode: the baseline says what is probed, and how.
void CheckCompare(CommandLine& line) {
  const struct {
    bool given;
    const char* option;
  } others[] = {
      {line.json, "--json"},
      {line.summary, "--summary"},
      {!line.expectFiles.empty(), "--expect"},
      {line.recursive, "--recursive"},
      {line.hasMaxDepth, "--max-depth"},
      {line.oneFileSystem, "--one-file-system"},
      {!line.excluded.empty(), "--exclude"},
      {line.only, "--only"},
      {line.givenOnly, "--given-only"},
      {!line.files0From.empty(), "--files0-from"},
      {line.quiet, "--quiet"},
  };
  for (const auto& other : others) {
    if (other.given) SetUsageError(line, CommandLine::UsageError::kConflict, "--compare", other.option);
  }
  if (!line.paths.empty()) SetUsageError(line, CommandLine::UsageError::kTakesNoPaths, "--compare", line.paths[0]);
}

// What an option takes after its name.
enum class Argument {
  kNone,
  kNonEmpty,  // an empty one names nothing, and is refused
  kAny,       // the next argument, even an empty one
};

// One option of the command line: its names, what it takes, and what it sets in the command line
// (`set` is given the argument, and is not called when it is missing or refused).
struct Option {
  std::string_view name;
  std::string_view shortName;  // empty when it has none
  Argument argument;
  bool scanOnly;  // only a scan takes it: it needs --recursive
  void (*set)(CommandLine& line, std::string_view value);
};

using Action = CommandLine::Action;

constexpr Option kOptions[] = {
    {"--help", "-h", Argument::kNone, false,
     [](CommandLine& line, std::string_view) { line.action = Action::kHelp; }},
    {"--version", "-V", Argument::kNone, false,
     [](CommandLine& line, std::string_view) {
       if (line.action != Action::kHelp) line.action = Action::kVersion;  // --help wins
     }},
    {"--json", "", Argument::kNone, false, [](CommandLine& line, std::string_view) { line.json = true; }},
    {"--summary", "", Argument::kNone, false, [](CommandLine& line, std::string_view) { line.summary = true; }},
    {"--recursive", "-r", Argument::kNone, false,
     [](CommandLine& line, std::string_view) { line.recursive = true; }},
    {"--one-file-system", "-x", Argument::kNone, true,
     [](CommandLine& line, std::string_view) { line.oneFileSystem = true; }},
    {"--quiet", "-q", Argument::kNone, false, [](CommandLine& line, std::string_view) { line.quiet = true; }},
    {"--given-only", "", Argument::kNone, false, [](CommandLine& line, std::string_view) { line.givenOnly = true; }},
    {"--as", "", Argument::kNonEmpty, false, SetAs},
    {"--files0-from", "", Argument::kNonEmpty, false,
     [](CommandLine& line, std::string_view value) { line.files0From = value; }},
    {"--max-depth", "", Argument::kNonEmpty, true, SetMaxDepth},
    {"--exclude", "", Argument::kNonEmpty, true,
     [](CommandLine& line, std::string_view value) { line.excluded.emplace_back(value); }},
    {"--only", "", Argument::kNonEmpty, true, SetOnly},
    {"--compare", "", Argument::kNonEmpty, false, SetCompare},
    {"--expect", "", Argument::kAny, false, AddExpectFile},
};

// The argument of `option`, named by argv[i]: what follows "=" when `attached`, else the next
// argument (`i` then moves past it). False, with a usage error, when it is missing or refused.
bool TakeArgument(CommandLine& line, const Option& option, bool attached, int& i, int argc,
                  const char* const* argv, std::string_view* value) {
  if (attached) {
    *value = std::string_view(argv[i]).substr(option.name.size() + 1);
    if (!value->empty()) return true;
  } else if (i + 1 < argc && argv[i + 1]) {
    *value = argv[++i];
    // An empty argument names nothing: left unset, the option would be as if never given.
    if (value->empty() && option.argument == Argument::kNonEmpty) {
      SetUsageError(line, CommandLine::UsageError::kBadArgument, option.name, "");
      return false;
    }
    return true;
  }
  SetUsageError(line, CommandLine::UsageError::kMissingArgument, option.name);
  return false;
}

// Reads the option argv[i], and its argument (moving `i` past one taken from the next argument);
// the first option met that only a scan takes is kept in `scanOnly`. False when no option has
// that name.
bool ReadOption(CommandLine& line, int& i, int argc, const char* const* argv, std::string_view& scanOnly) {
  const std::string_view argument = argv[i];
  for (const Option& option : kOptions) {
    const bool named = argument == option.name || (!option.shortName.empty() && argument == option.shortName);
    const bool attached = option.argument != Argument::kNone && argument.size() > option.name.size() &&
                          argument.starts_with(option.name) && argument[option.name.size()] == '=';
    if (!named && !attached) continue;
    if (option.scanOnly && scanOnly.empty()) scanOnly = option.name;
    std::string_view value;
    if (option.argument == Argument::kNone || TakeArgument(line, option, attached, i, argc, argv, &value)) {
      option.set(line, value);
    }
    return true;
  }
  return false;
}

// Refuses the options that need another, or exclude one another; `scanOnly` is the first option
// given that only a scan takes. The first rule broken is the one named.
void CheckCombinations(CommandLine& line, std::string_view scanOnly) {
  using enum CommandLine::UsageError;
  if (!line.compareFile.empty()) CheckCompare(line);
  const bool expect = !line.expectFiles.empty();
  const bool scriptMode = line.json || line.summary || expect;
  constexpr std::string_view kScriptModes = "'--json', '--summary' or '--expect'";
  const struct {
    bool broken;
    CommandLine::UsageError error;
    std::string_view culprit, other;
  } rules[] = {
      {line.summary && expect, kConflict, "--expect", "--summary"},
      {line.summary && line.json, kConflict, "--json", "--summary"},
      {line.recursive && expect, kConflict, "--recursive", "--expect"},
      {line.recursive && !line.json && !line.summary, kNeedsOption, "--recursive", "'--json' or '--summary'"},
      {!line.recursive && !scanOnly.empty(), kNeedsOption, scanOnly, "'--recursive'"},
      {line.quiet && !expect, kNeedsOption, "--quiet", "'--expect'"},
      {line.quiet && line.json, kConflict, "--quiet", "--json"},
      {line.givenOnly && !scriptMode, kNeedsOption, "--given-only", kScriptModes},
      {!line.files0From.empty() && !scriptMode, kNeedsOption, "--files0-from", kScriptModes},
      {line.files0From == "-" && std::ranges::find(line.expectFiles, "-") != line.expectFiles.end(),
       kStandardInputTwice, "--files0-from", ""},
  };
  for (const auto& rule : rules) {
    if (rule.broken) SetUsageError(line, rule.error, rule.culprit, rule.other);
  }
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  bool optionsEnded = false;
  std::string_view scanOnly;  // the first option that only a scan takes
  for (int i = 1; i < argc && argv && argv[i]; ++i) {
    const std::string_view argument = argv[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      line.paths.emplace_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (!ReadOption(line, i, argc, argv, scanOnly)) {
      SetUsageError(line, CommandLine::UsageError::kUnknownOption, argument);
    }
  }
  CheckCombinations(line, scanOnly);
  // --help and --version win over a usage error, which wins over a probe.
  if (line.action == Action::kProbe && line.usage != CommandLine::UsageError::kNone) {
    line.action = Action::kUsageError;
  }
  return line;
}
