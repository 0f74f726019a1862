// The script modes' run: the report, the summary or the verdict, after the locale is installed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "access/host_calls.h"
#include "script/run_end.h"

/// What a script mode is asked for, every path and file name as host bytes.
struct ScriptRequest {
  bool json = false;                       ///< the JSON report
  bool summary = false;                    ///< one line per location
  std::vector<std::string> expectFiles;    ///< the verdict on all their expectations ("-": standard input)
  std::vector<std::string> paths;          ///< tried after the seven locations, in this order
  bool givenOnly = false;                  ///< the seven locations are left out
  bool quiet = false;                      ///< the verdict says nothing but its status
  std::string files0From;                  ///< a file of more paths, each ended by a zero byte ("-": standard input)
  bool recursive = false;                  ///< each path is scanned as a tree (with json or summary)
  bool hasMaxDepth = false;                ///< the scan enters no folder deeper than maxDepth
  std::size_t maxDepth = 0;
  bool oneFileSystem = false;              ///< the scan enters no other mount
  std::vector<std::string> excluded;       ///< objects the scan leaves out, by the path it gives them
  bool only = false;                       ///< the scan tries only the rights below, and writes only
  bool onlyRead = false, onlyList = false, onlyWrite = false;  ///< objects where one was allowed
  std::string compareFile;                 ///< a baseline to compare with ("-": standard input); nothing else is asked then
};

/// Finds the seven locations and the paths given, then writes what `request` asks for, trying
/// each location through `calls` when its turn comes. Every expectations file is read, in order,
/// and the expectations of all of them are judged, each path they name tried once however many
/// files name it; with two or more files each verdict names its file. The paths of `files0From`
/// come after those given, in order. Returns kReachedEnd, kExpectationBroken when an expectation
/// of any file does not hold, or kUnusableInput, having said why on standard error for each, when
/// the list of paths or any expectations file cannot be read or used (then nothing is tried).
/// With `compareFile`, runs the comparison with that baseline instead (RunComparison).
RunEnd RunScriptMode(engine::HostCalls& calls, const ScriptRequest& request);
