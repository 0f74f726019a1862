/*
 * Maps how a run ended to its exit status: 0 success, 1 findings, 2 bad input, and the mode
 * decides the rest.
 */
#include "cli/exit_status.h"

int ExitStatus(Mode mode, RunEnd end) {
  switch (end) {
    case RunEnd::kReachedEnd: return 0;
    case RunEnd::kExpectationBroken:
    case RunEnd::kChangesFound: return 1;
    case RunEnd::kUsageError:
    case RunEnd::kUnusableInput: return 2;
    case RunEnd::kCannotGoOn: return mode == Mode::kExpect || mode == Mode::kCompare ? 2 : 1;
  }
  return 2;
}
