#include "cli/exit_status.h"

int ExitStatus(Mode mode, RunEnd end) {
  switch (end) {
    case RunEnd::kReachedEnd: return 0;
    case RunEnd::kExpectationBroken: return 1;
    case RunEnd::kUsageError:
    case RunEnd::kUnusableInput: return 2;
    case RunEnd::kCannotGoOn: return mode == Mode::kExpect ? 2 : 1;
  }
  return 2;
}
