// Reads a scan's JSON Lines back with a reader that is not the writer.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/process_runner.h"

/// The plain lines scan_check.py makes of a scan's JSON Lines, which it checks against
/// doc/scan.schema.json; fails the test when they do not pass.
inline std::string ScanChecked(const std::string& scan) {
  RunOptions options;
  options.environment = {"PATH=/usr/bin:/bin"};
  options.arguments = {SCAN_CHECK_SCRIPT};
  options.input = scan;
  const RunResult checked = RunProgram("/usr/bin/python3", options);
  EXPECT_EQ(checked.exit_status, 0) << checked.errors << scan.substr(0, 2000);
  return checked.output;
}
