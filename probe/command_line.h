// What the command line asks for.
#pragma once

#include <string>
#include <vector>

/// The command line, read in the GNU style: options and paths in any order, "--" ending the
/// options; "-" alone, and everything after "--", is a path.
struct CommandLine {
  enum class Action {
    kProbe,       // the probe, interactive or as a report
    kHelp,        // --help
    kVersion,     // --version
    kUsageError,  // an option the program does not know (`unknown` holds it)
  };
  Action action = Action::kProbe;
  bool json = false;                // --json: the report instead of the dialogue
  std::vector<std::wstring> paths;  // probed after the well-known locations, in this order
  std::wstring unknown;
};

/// Reads `argc` arguments from `argv` (the program's name first, then the arguments). --help and
/// --version win over everything else; an unknown option wins over a probe.
CommandLine ParseCommandLine(int argc, const wchar_t* const* argv);
