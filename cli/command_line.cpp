#include "cli/command_line.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "words/right_names.h"

namespace {

void SetUsageError(CommandLine& line, CommandLine::UsageError error, std::wstring_view culprit,
                   std::wstring_view other = {}) {
  if (line.usage != CommandLine::UsageError::kNone) return;  // the first one is named
  line.usage = error;
  line.culprit = culprit;
  line.other = other;
}

// Keeps `file` as the next expectations file; standard input, read to its end by the first "-",
// has nothing left for a second one, so that is a usage error rather than an empty file.
void AddExpectFile(CommandLine& line, std::wstring_view file) {
  if (file == L"-" && std::find(line.expectFiles.begin(), line.expectFiles.end(), L"-") != line.expectFiles.end()) {
    SetUsageError(line, CommandLine::UsageError::kStandardInputTwice, L"--expect");
  }
  line.expectFiles.emplace_back(file);
}

// Reads --max-depth's argument: a whole number, nothing else.
void SetMaxDepth(CommandLine& line, std::wstring_view value) {
  std::size_t depth = 0;
  bool valid = !value.empty() && value.size() <= 9;
  for (const wchar_t c : value) {
    valid = valid && c >= L'0' && c <= L'9';
    depth = depth * 10 + static_cast<std::size_t>(c - L'0');
  }
  if (!valid) return SetUsageError(line, CommandLine::UsageError::kBadArgument, L"--max-depth", value);
  line.hasMaxDepth = true;
  line.maxDepth = depth;
}

// Reads --only's argument: rights among read, list and write, separated by commas.
void SetOnly(CommandLine& line, std::wstring_view value) {
  line.only = true;
  for (std::size_t at = 0; at <= value.size();) {
    const std::size_t end = std::min(value.find(L',', at), value.size());
    const std::wstring_view right = value.substr(at, end - at);
    const std::optional<Right> named = ParseRight(right);
    if (!named) return SetUsageError(line, CommandLine::UsageError::kBadArgument, L"--only", value);
    (*named == Right::kRead ? line.onlyRead : *named == Right::kList ? line.onlyList : line.onlyWrite) = true;
    at = end + 1;
  }
}

// Reads --as's argument, given once: USER or USER:GROUP, neither empty. A name holds no ':' (the
// account and group databases separate their fields by it), so a second one is wrong too.
void SetAs(CommandLine& line, std::wstring_view value) {
  if (!line.as.empty()) SetUsageError(line, CommandLine::UsageError::kGivenTwice, L"--as");
  const std::size_t colon = value.find(L':');
  const bool valid = colon == std::wstring_view::npos ||
                     (colon > 0 && colon + 1 < value.size() && value.find(L':', colon + 1) == std::wstring_view::npos);
  if (!valid) return SetUsageError(line, CommandLine::UsageError::kBadArgument, L"--as", value);
  line.as = value;
}

// Reads --compare's argument, given once: the baseline's file.
void SetCompare(CommandLine& line, std::wstring_view file) {
  if (!line.compareFile.empty()) SetUsageError(line, CommandLine::UsageError::kGivenTwice, L"--compare");
  line.compareFile = file;
}

// Refuses with --compare every path and every option its baseline records or that makes another
// mode: the baseline says what is probed, and how.
void CheckCompare(CommandLine& line) {
  const struct {
    bool given;
    const wchar_t* option;
  } others[] = {
      {line.json, L"--json"},
      {line.summary, L"--summary"},
      {!line.expectFiles.empty(), L"--expect"},
      {line.recursive, L"--recursive"},
      {line.hasMaxDepth, L"--max-depth"},
      {line.oneFileSystem, L"--one-file-system"},
      {!line.excluded.empty(), L"--exclude"},
      {line.only, L"--only"},
      {line.givenOnly, L"--given-only"},
      {!line.files0From.empty(), L"--files0-from"},
      {line.quiet, L"--quiet"},
  };
  for (const auto& other : others) {
    if (other.given) SetUsageError(line, CommandLine::UsageError::kConflict, L"--compare", other.option);
  }
  if (!line.paths.empty()) SetUsageError(line, CommandLine::UsageError::kTakesNoPaths, L"--compare", line.paths[0]);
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
  std::wstring_view name;
  std::wstring_view shortName;  // empty when it has none
  Argument argument;
  bool scanOnly;  // only a scan takes it: it needs --recursive
  void (*set)(CommandLine& line, std::wstring_view value);
};

using Action = CommandLine::Action;

constexpr Option kOptions[] = {
    {L"--help", L"-h", Argument::kNone, false,
     [](CommandLine& line, std::wstring_view) { line.action = Action::kHelp; }},
    {L"--version", L"-V", Argument::kNone, false,
     [](CommandLine& line, std::wstring_view) {
       if (line.action != Action::kHelp) line.action = Action::kVersion;  // --help wins
     }},
    {L"--json", L"", Argument::kNone, false, [](CommandLine& line, std::wstring_view) { line.json = true; }},
    {L"--summary", L"", Argument::kNone, false, [](CommandLine& line, std::wstring_view) { line.summary = true; }},
    {L"--recursive", L"-r", Argument::kNone, false,
     [](CommandLine& line, std::wstring_view) { line.recursive = true; }},
    {L"--one-file-system", L"-x", Argument::kNone, true,
     [](CommandLine& line, std::wstring_view) { line.oneFileSystem = true; }},
    {L"--quiet", L"-q", Argument::kNone, false, [](CommandLine& line, std::wstring_view) { line.quiet = true; }},
    {L"--given-only", L"", Argument::kNone, false, [](CommandLine& line, std::wstring_view) { line.givenOnly = true; }},
    {L"--as", L"", Argument::kNonEmpty, false, SetAs},
    {L"--files0-from", L"", Argument::kNonEmpty, false,
     [](CommandLine& line, std::wstring_view value) { line.files0From = value; }},
    {L"--max-depth", L"", Argument::kNonEmpty, true, SetMaxDepth},
    {L"--exclude", L"", Argument::kNonEmpty, true,
     [](CommandLine& line, std::wstring_view value) { line.excluded.emplace_back(value); }},
    {L"--only", L"", Argument::kNonEmpty, true, SetOnly},
    {L"--compare", L"", Argument::kNonEmpty, false, SetCompare},
    {L"--expect", L"", Argument::kAny, false, AddExpectFile},
};

// The argument of `option`, named by argv[i]: what follows "=" when `attached`, else the next
// argument (`i` then moves past it). False, with a usage error, when it is missing or refused.
bool TakeArgument(CommandLine& line, const Option& option, bool attached, int& i, int argc,
                  const wchar_t* const* argv, std::wstring_view* value) {
  if (attached) {
    *value = std::wstring_view(argv[i]).substr(option.name.size() + 1);
    if (!value->empty()) return true;
  } else if (i + 1 < argc && argv[i + 1]) {
    *value = argv[++i];
    // An empty argument names nothing: left unset, the option would be as if never given.
    if (value->empty() && option.argument == Argument::kNonEmpty) {
      SetUsageError(line, CommandLine::UsageError::kBadArgument, option.name, L"");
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
bool ReadOption(CommandLine& line, int& i, int argc, const wchar_t* const* argv, std::wstring_view& scanOnly) {
  const std::wstring_view argument = argv[i];
  for (const Option& option : kOptions) {
    const bool named = argument == option.name || (!option.shortName.empty() && argument == option.shortName);
    const bool attached = option.argument != Argument::kNone && argument.size() > option.name.size() &&
                          argument.starts_with(option.name) && argument[option.name.size()] == L'=';
    if (!named && !attached) continue;
    if (option.scanOnly && scanOnly.empty()) scanOnly = option.name;
    std::wstring_view value;
    if (option.argument == Argument::kNone || TakeArgument(line, option, attached, i, argc, argv, &value)) {
      option.set(line, value);
    }
    return true;
  }
  return false;
}

// Refuses the options that need another, or exclude one another; `scanOnly` is the first option
// given that only a scan takes. The first rule broken is the one named.
void CheckCombinations(CommandLine& line, std::wstring_view scanOnly) {
  using enum CommandLine::UsageError;
  if (!line.compareFile.empty()) CheckCompare(line);
  const bool expect = !line.expectFiles.empty();
  const bool scriptMode = line.json || line.summary || expect;
  constexpr std::wstring_view kScriptModes = L"'--json', '--summary' or '--expect'";
  const struct {
    bool broken;
    CommandLine::UsageError error;
    std::wstring_view culprit, other;
  } rules[] = {
      {line.summary && expect, kConflict, L"--expect", L"--summary"},
      {line.summary && line.json, kConflict, L"--json", L"--summary"},
      {line.recursive && expect, kConflict, L"--recursive", L"--expect"},
      {line.recursive && !line.json && !line.summary, kNeedsOption, L"--recursive", L"'--json' or '--summary'"},
      {!line.recursive && !scanOnly.empty(), kNeedsOption, scanOnly, L"'--recursive'"},
      {line.quiet && !expect, kNeedsOption, L"--quiet", L"'--expect'"},
      {line.quiet && line.json, kConflict, L"--quiet", L"--json"},
      {line.givenOnly && !scriptMode, kNeedsOption, L"--given-only", kScriptModes},
      {!line.files0From.empty() && !scriptMode, kNeedsOption, L"--files0-from", kScriptModes},
      {line.files0From == L"-" && std::ranges::find(line.expectFiles, L"-") != line.expectFiles.end(),
       kStandardInputTwice, L"--files0-from", L""},
  };
  for (const auto& rule : rules) {
    if (rule.broken) SetUsageError(line, rule.error, rule.culprit, rule.other);
  }
}

}  // namespace

CommandLine ParseCommandLine(int argc, const wchar_t* const* argv) {
  CommandLine line;
  bool optionsEnded = false;
  std::wstring_view scanOnly;  // the first option that only a scan takes
  for (int i = 1; i < argc && argv && argv[i]; ++i) {
    const std::wstring_view argument = argv[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != L'-') {
      line.paths.emplace_back(argument);
    } else if (argument == L"--") {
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
