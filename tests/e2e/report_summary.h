// Reads the report back with a reader that is not the writer.
#pragma once

#include <string>

#include "tests/e2e/process_runner.h"

/// Runs report_summary.py (Python's own JSON reader) on `report`: its output gives each location
/// as plain lines, every text as the bytes it stands for; a status that is not 0 means the
/// report is not valid JSON of the documented form.
inline RunResult SummariseReport(const std::string& report) {
  RunOptions options;
  options.environment = {"PATH=/usr/bin:/bin"};
  options.arguments = {REPORT_SUMMARY_SCRIPT};
  options.input = report;
  return RunProgram("/usr/bin/python3", options);
}
