// What the command line asks for.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

/// The command line, read in the GNU style: options and paths in any order, "--" ending the
/// options; "-" alone, and everything after "--", is a path. An option's argument is the next
/// argument, whatever it is, or follows "=" in the same one.
struct CommandLine {
  enum class Action {
    kProbe,       // the probe: the dialogue, the report, the summary or the verdict
    kHelp,        // --help, -h
    kVersion,     // --version, -V
    kUsageError,  // a command line the program cannot run (`usage` says why)
  };
  /// Why a command line cannot run.
  enum class UsageError {
    kNone,
    kUnknownOption,       // `culprit` is the option
    kMissingArgument,     // `culprit` is the option that needs one
    kConflict,            // `culprit` and `other` cannot be used together
    kStandardInputTwice,  // `culprit` was given "-" again: standard input can be read only once
    kBadArgument,         // `culprit` cannot take the argument `other`
    kNeedsOption,         // `culprit` means something only with `other` (the options it needs, quoted)
    kTakesNoPaths,        // `culprit` probes the paths its file records, and takes none (`other` is the first)
    kGivenTwice,          // `culprit` may be given once only
  };
  Action action = Action::kProbe;
  bool json = false;                       // --json: the report instead of the dialogue
  bool summary = false;                    // --summary: one line per location, for people
  std::vector<std::string> expectFiles;   // each --expect FILE, in order: the verdict on all of them
  std::vector<std::string> paths;         // probed after the well-known locations, in this order
  bool recursive = false;                  // -r, --recursive: each path given is scanned as a tree
  bool hasMaxDepth = false;                // --max-depth=N: the scan enters no folder deeper than N
  std::size_t maxDepth = 0;
  bool oneFileSystem = false;              // -x, --one-file-system: the scan enters no other mount
  std::vector<std::string> excluded;      // each --exclude=PATH: left out of the scan with all below it
  bool only = false;                       // --only=RIGHT[,RIGHT...]: the scan tries these rights alone
  bool onlyRead = false, onlyList = false, onlyWrite = false;
  bool givenOnly = false;                  // --given-only: the seven locations are left out
  bool quiet = false;                      // -q, --quiet: the verdict says nothing but its status
  std::string files0From;                 // --files0-from=FILE: more paths, separated by zero bytes
  std::string as;                         // --as USER[:GROUP]: the account to switch to before anything is probed
  std::string compareFile;                // --compare FILE: the baseline to compare with
  UsageError usage = UsageError::kNone;
  std::string culprit, other;
};

/// Reads `argc` arguments from `argv` (the program's name first, then the arguments). --help and
/// --version win over everything else; a usage error (the first met) wins over a probe.
/// --expect may be given any number of times, "-" (standard input) at most once.
/// --summary excludes --expect and --json. --recursive needs --json or --summary and excludes
/// --expect; --max-depth, --one-file-system, --exclude and --only need --recursive; --given-only
/// needs a script mode, as --files0-from does; --quiet needs --expect and excludes --json, which cannot read standard input when --expect does.
/// --as, given once, takes USER or USER:GROUP, neither part empty.
/// --compare, given once, takes no path and no other mode or option that its baseline records:
/// --json, --summary, --expect, --recursive, --max-depth, --one-file-system, --exclude, --only,
/// --given-only, --files0-from and --quiet each conflict with it.
CommandLine ParseCommandLine(int argc, const char* const* argv);
