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
void AddExpectFile(CommandLine& line, std::wstring_view file, std::wstring_view option) {
  if (file == L"-" && std::find(line.expectFiles.begin(), line.expectFiles.end(), L"-") != line.expectFiles.end()) {
    SetUsageError(line, CommandLine::UsageError::kStandardInputTwice, option);
  }
  line.expectFiles.emplace_back(file);
}

// The argument of option `name` when `argument` is it: the next argument, whatever it is, or what
// follows "=". False when `argument` is another option; a missing or empty argument is a usage
// error, and then the value is empty.
bool TakeArgument(CommandLine& line, std::wstring_view name, std::wstring_view argument, int& i, int argc,
                  const wchar_t* const* argv, std::wstring_view* value) {
  if (argument == name) {
    if (i + 1 < argc && argv[i + 1]) {
      *value = argv[++i];
      // An empty argument names nothing: left unset, the option would be as if never given.
      if (value->empty()) SetUsageError(line, CommandLine::UsageError::kBadArgument, name, L"");
      return true;
    }
  } else if (argument.size() > name.size() && argument.starts_with(name) && argument[name.size()] == L'=') {
    *value = argument.substr(name.size() + 1);
    if (!value->empty()) return true;
  } else {
    return false;
  }
  SetUsageError(line, CommandLine::UsageError::kMissingArgument, name);
  *value = {};
  return true;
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

// Reads --as's argument: USER or USER:GROUP, neither empty. A name holds no ':' (the account and
// group databases separate their fields by it), so a second one is wrong too.
void SetAs(CommandLine& line, std::wstring_view value) {
  const std::size_t colon = value.find(L':');
  const bool valid = colon == std::wstring_view::npos ||
                     (colon > 0 && colon + 1 < value.size() && value.find(L':', colon + 1) == std::wstring_view::npos);
  if (!valid) return SetUsageError(line, CommandLine::UsageError::kBadArgument, L"--as", value);
  line.as = value;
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

}  // namespace

CommandLine ParseCommandLine(int argc, const wchar_t* const* argv) {
  CommandLine line;
  bool options_ended = false;
  bool help = false, version = false;
  constexpr std::wstring_view kExpect = L"--expect";
  std::wstring_view scanOnly;  // the first option that only a scan takes
  for (int i = 1; i < argc && argv && argv[i]; ++i) {
    const std::wstring_view argument = argv[i];
    std::wstring_view value;
    if (options_ended || argument.size() < 2 || argument[0] != L'-') {
      line.paths.emplace_back(argument);
    } else if (argument == L"--") {
      options_ended = true;
    } else if (argument == L"--help" || argument == L"-h") {
      help = true;
    } else if (argument == L"--version" || argument == L"-V") {
      version = true;
    } else if (argument == L"--json") {
      line.json = true;
    } else if (argument == L"--summary") {
      line.summary = true;
    } else if (argument == L"--recursive" || argument == L"-r") {
      line.recursive = true;
    } else if (argument == L"--one-file-system" || argument == L"-x") {
      line.oneFileSystem = true;
      if (scanOnly.empty()) scanOnly = L"--one-file-system";
    } else if (argument == L"--quiet" || argument == L"-q") {
      line.quiet = true;
    } else if (argument == L"--given-only") {
      line.givenOnly = true;
    } else if (TakeArgument(line, L"--as", argument, i, argc, argv, &value)) {
      if (!line.as.empty()) SetUsageError(line, CommandLine::UsageError::kGivenTwice, L"--as");
      if (!value.empty()) SetAs(line, value);
    } else if (TakeArgument(line, L"--files0-from", argument, i, argc, argv, &value)) {
      if (!value.empty()) line.files0From = value;
    } else if (TakeArgument(line, L"--max-depth", argument, i, argc, argv, &value)) {
      if (!value.empty()) SetMaxDepth(line, value);
      if (scanOnly.empty()) scanOnly = L"--max-depth";
    } else if (TakeArgument(line, L"--exclude", argument, i, argc, argv, &value)) {
      if (!value.empty()) line.excluded.emplace_back(value);
      if (scanOnly.empty()) scanOnly = L"--exclude";
    } else if (TakeArgument(line, L"--only", argument, i, argc, argv, &value)) {
      if (!value.empty()) SetOnly(line, value);
      if (scanOnly.empty()) scanOnly = L"--only";
    } else if (TakeArgument(line, L"--compare", argument, i, argc, argv, &value)) {
      if (!line.compareFile.empty()) SetUsageError(line, CommandLine::UsageError::kGivenTwice, L"--compare");
      if (!value.empty()) line.compareFile = value;
    } else if (argument == kExpect) {
      if (i + 1 < argc && argv[i + 1]) {
        AddExpectFile(line, argv[++i], kExpect);
      } else {
        SetUsageError(line, CommandLine::UsageError::kMissingArgument, kExpect);
      }
    } else if (argument.starts_with(L"--expect=")) {
      if (argument.size() > kExpect.size() + 1) {
        AddExpectFile(line, argument.substr(kExpect.size() + 1), kExpect);
      } else {
        SetUsageError(line, CommandLine::UsageError::kMissingArgument, kExpect);
      }
    } else {
      SetUsageError(line, CommandLine::UsageError::kUnknownOption, argument);
    }
  }
  if (!line.compareFile.empty()) CheckCompare(line);
  if (line.summary && !line.expectFiles.empty()) {
    SetUsageError(line, CommandLine::UsageError::kConflict, kExpect, L"--summary");
  }
  if (line.summary && line.json) SetUsageError(line, CommandLine::UsageError::kConflict, L"--json", L"--summary");
  if (line.recursive && !line.expectFiles.empty()) {
    SetUsageError(line, CommandLine::UsageError::kConflict, L"--recursive", kExpect);
  }
  if (line.recursive && !line.json && !line.summary) {
    SetUsageError(line, CommandLine::UsageError::kNeedsOption, L"--recursive", L"'--json' or '--summary'");
  }
  if (!line.recursive && !scanOnly.empty()) {
    SetUsageError(line, CommandLine::UsageError::kNeedsOption, scanOnly, L"'--recursive'");
  }
  if (line.quiet && line.expectFiles.empty()) {
    SetUsageError(line, CommandLine::UsageError::kNeedsOption, L"--quiet", L"'--expect'");
  }
  if (line.quiet && line.json) SetUsageError(line, CommandLine::UsageError::kConflict, L"--quiet", L"--json");
  const bool scriptMode = line.json || line.summary || !line.expectFiles.empty();
  if (line.givenOnly && !scriptMode) {
    SetUsageError(line, CommandLine::UsageError::kNeedsOption, L"--given-only", L"'--json', '--summary' or '--expect'");
  }
  if (!line.files0From.empty() && !scriptMode) {
    SetUsageError(line, CommandLine::UsageError::kNeedsOption, L"--files0-from", L"'--json', '--summary' or '--expect'");
  }
  if (line.files0From == L"-" &&
      std::find(line.expectFiles.begin(), line.expectFiles.end(), L"-") != line.expectFiles.end()) {
    SetUsageError(line, CommandLine::UsageError::kStandardInputTwice, L"--files0-from");
  }
  if (help) {
    line.action = CommandLine::Action::kHelp;
  } else if (version) {
    line.action = CommandLine::Action::kVersion;
  } else if (line.usage != CommandLine::UsageError::kNone) {
    line.action = CommandLine::Action::kUsageError;
  }
  return line;
}
