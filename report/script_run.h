// The script modes' run: the report, the summary or the verdict, after the locale is installed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "access/host_calls.h"
#include "report/run_end.h"

/// What a script mode is asked for.
struct ScriptRequest {
  bool json = false;                       ///< the JSON report
  bool summary = false;                    ///< one line per location
  std::optional<std::wstring> expectFile;  ///< the verdict on these expectations ("-": standard input)
  std::vector<std::wstring> paths;         ///< tried after the seven locations, in this order
};

/// Finds the seven locations and the paths given, then writes what `request` asks for, trying
/// each location through `calls` when its turn comes. Returns kReachedEnd, kExpectationBroken
/// when an expectation does not hold, or kUnusableExpectations, having said why on standard
/// error, when the expectations file cannot be read or used (then nothing is tried).
RunEnd RunScriptMode(engine::HostCalls& calls, const ScriptRequest& request);
