// How a run ended, for the one function that turns it into an exit status.
#pragma once

/// How a run ended.
enum class RunEnd {
  kReachedEnd,            ///< it reached its end (under --expect: every expectation held)
  kExpectationBroken,     ///< under --expect: an expectation does not hold
  kChangesFound,          ///< under --compare: something changed since the baseline
  kUsageError,            ///< a command line it cannot run
  kUnusableInput,         ///< a file named on the command line (expectations, a list of paths, a baseline) that cannot be read or used
  kCannotGoOn,            ///< an end it cannot survive: no locale, a shortage, output lost
};
