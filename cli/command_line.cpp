#include "cli/command_line.h"

#include <algorithm>
#include <string_view>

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

}  // namespace

CommandLine ParseCommandLine(int argc, const wchar_t* const* argv) {
  CommandLine line;
  bool options_ended = false;
  bool help = false, version = false;
  constexpr std::wstring_view kExpect = L"--expect";
  for (int i = 1; i < argc && argv && argv[i]; ++i) {
    const std::wstring_view argument = argv[i];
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
  if (line.summary && !line.expectFiles.empty()) {
    SetUsageError(line, CommandLine::UsageError::kConflict, kExpect, L"--summary");
  }
  if (line.summary && line.json) SetUsageError(line, CommandLine::UsageError::kConflict, L"--json", L"--summary");
  if (help) {
    line.action = CommandLine::Action::kHelp;
  } else if (version) {
    line.action = CommandLine::Action::kVersion;
  } else if (line.usage != CommandLine::UsageError::kNone) {
    line.action = CommandLine::Action::kUsageError;
  }
  return line;
}
