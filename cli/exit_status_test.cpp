/*
 * Checks ExitStatus against a table of mode and run-end pairs. Under kExpect and kCompare any
 * trouble gives 2, while kCannotGoOn in every other mode gives 1, so one call cannot settle a
 * mode's statuses.
 */
#include "cli/exit_status.h"

#include <gtest/gtest.h>

namespace {

TEST(ExitStatus, SaysTheVerdictAsGrepDoesUnderExpectAndTroubleElsewhere) {
  const struct {
    Mode mode;
    RunEnd end;
    int status;
  } cases[] = {
      {Mode::kDialogue, RunEnd::kReachedEnd, 0},   {Mode::kJson, RunEnd::kReachedEnd, 0},
      {Mode::kSummary, RunEnd::kReachedEnd, 0},    {Mode::kExpect, RunEnd::kReachedEnd, 0},
      {Mode::kExpect, RunEnd::kExpectationBroken, 1},
      {Mode::kExpect, RunEnd::kUnusableInput, 2},  {Mode::kJson, RunEnd::kUnusableInput, 2},
      {Mode::kDialogue, RunEnd::kUsageError, 2},   {Mode::kExpect, RunEnd::kUsageError, 2},
      {Mode::kDialogue, RunEnd::kCannotGoOn, 1},   {Mode::kJson, RunEnd::kCannotGoOn, 1},
      {Mode::kSummary, RunEnd::kCannotGoOn, 1},    {Mode::kExpect, RunEnd::kCannotGoOn, 2},
      {Mode::kCompare, RunEnd::kReachedEnd, 0},    {Mode::kCompare, RunEnd::kChangesFound, 1},
      {Mode::kCompare, RunEnd::kUnusableInput, 2}, {Mode::kCompare, RunEnd::kUsageError, 2},
      {Mode::kCompare, RunEnd::kCannotGoOn, 2},
  };
  for (const auto& c : cases) {
    // Each failing row prints its mode and end as their enumerator numbers, so it can be found in
    // the table.
    EXPECT_EQ(ExitStatus(c.mode, c.end), c.status) << static_cast<int>(c.mode) << " " << static_cast<int>(c.end);
  }
}

}  // namespace
