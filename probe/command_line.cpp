/*
 * Reads the arguments in one pass, collecting paths, flags and the first unknown option, and only
 * afterwards picks the action, so --help and --version win whatever their position.
 */
#include "probe/command_line.h"

#include <string_view>

CommandLine ParseCommandLine(int argc, const wchar_t* const* argv) {
  CommandLine line;
  bool options_ended = false;
  bool help = false, version = false;
  for (int i = 1; i < argc && argv && argv[i]; ++i) {
    const std::wstring_view argument = argv[i];
    // A lone "-" is shorter than two characters, so it is kept as a path, as is every argument
    // after "--".
    if (options_ended || argument.size() < 2 || argument[0] != L'-') {
      line.paths.emplace_back(argument);
    } else if (argument == L"--") {
      options_ended = true;
    } else if (argument == L"--help") {
      help = true;
    } else if (argument == L"--version") {
      version = true;
    } else if (argument == L"--json") {
      line.json = true;
    } else if (line.unknown.empty()) {
      line.unknown = argument;
    }
  }
  if (help) {
    line.action = CommandLine::Action::kHelp;
  } else if (version) {
    line.action = CommandLine::Action::kVersion;
  } else if (!line.unknown.empty()) {
    line.action = CommandLine::Action::kUsageError;
  }
  return line;
}
