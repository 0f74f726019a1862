// The one home of the exit status: every mode's, for every way a run ends.
#pragma once

#include "script/run_end.h"

/// What the run is asked to do.
enum class Mode {
  kDialogue,  ///< the prompts and listings, and also --help and --version
  kJson,      ///< --json without --expect
  kSummary,   ///< --summary
  kExpect,    ///< --expect, with or without --json
  kCompare,   ///< --compare
};

/// The exit status of a run of `mode` that ended as `end`: 0 when it reached its end; under
/// --expect 1 for a broken expectation, under --compare 1 for a change, and under either 2 for
/// any trouble (a usage error, a file that cannot be used, an end it cannot survive), as grep
/// says its verdict; in every other mode 2 for a usage error and 1 for an end it cannot survive.
int ExitStatus(Mode mode, RunEnd end);
