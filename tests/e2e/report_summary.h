// Reads the report back with a reader that is not the writer.
#pragma once

#include <algorithm>
#include <string>

#include "tests/e2e/process_runner.h"

/// Runs report_summary.py (Python's own JSON reader) on `report`: its output gives each location
/// as plain lines, every text as the bytes it stands for; a status that is not 0 means the
/// report is not valid JSON of the documented form. With `access`, each location's lines go on
/// with its id, kind, resolved path, where access stops, and its three rights.
inline RunResult SummariseReport(const std::string& report, bool access = false) {
  RunOptions options;
  options.environment = {"PATH=/usr/bin:/bin"};
  options.arguments = {REPORT_SUMMARY_SCRIPT};
  if (access) options.arguments.push_back("--access");
  options.input = report;
  return RunProgram("/usr/bin/python3", options);
}

/// The lines of the location labelled `label` in a summary: its label line and every indented
/// line after it, or up to the label `next` when given; "<no LABEL>" when there is none.
inline std::string LocationIn(const std::string& summary, const std::string& label, const std::string& next = "") {
  const std::string wanted = "\n" + summary;  // every label starts a line
  const std::size_t at = wanted.find("\n" + label + "\n");
  if (at == std::string::npos) return "<no " + label + ">";
  std::size_t end = at + label.size() + 2;
  if (!next.empty()) {
    end = std::min(wanted.find("\n" + next + "\n", at), wanted.size() - 1) + 1;
  } else {
    while (end < wanted.size() && wanted.compare(end, 2, "  ") == 0) end = wanted.find('\n', end) + 1;
  }
  return wanted.substr(at + 1, end - at - 1);
}

/// The rest of the line "  NAME: ..." of a location's summary lines; "<no NAME>" when missing.
inline std::string Field(const std::string& location, const std::string& name) {
  const std::string key = "\n  " + name + ": ";
  const std::size_t at = ("\n" + location).find(key);
  if (at == std::string::npos) return "<no " + name + ">";
  const std::size_t from = at + key.size() - 1;
  return location.substr(from, location.find('\n', from) - from);
}
