// Whole trees under the paths given: every object found, as JSON Lines or one line each.
#pragma once

#include <string>
#include <vector>

#include "access/host_calls.h"
#include "access/tree_scan.h"
#include "script/probed_location.h"

/// What a scan is asked, besides its paths.
struct ScanChoice {
  engine::ScanRequest request;  ///< the rights, the depth limit, one file system, the objects left out
  bool only = false;            ///< --only: only objects where a right tried was allowed are written
  bool givenOnly = false;       ///< the seven locations are left out
};

/// Scans the tree at the path given `top` through `calls`, handing each object to `sink` as
/// engine::ScanTree does (`so_far` as there); a path without host bytes (one no host name can
/// carry) is one object, not reached, each right unknown with why its path was refused.
engine::ScanEnd ScanGivenPath(engine::HostCalls& calls, const ProbedLocation& top, const engine::ScanRequest& request,
                              engine::ScanSink& sink, engine::ScanEnd* so_far = nullptr);

/// Writes the scan of each of `given` (paths given, in order) as JSON Lines on standard output,
/// one record a line, "type" first: "begin" (schema, program, version, the process that asks
/// (WriteProcess), the options, and the "request" --compare needs to scan the same again: the
/// paths given, given_only, max_depth, one_file_system, exclude, and only, null without --only), a
/// "location" line for each of `locations` (the seven, as a report has them, without listings),
/// an "entry" line for each object written, a "changed" line for a folder that was not the same
/// when gone back to or met twice, and "end" (complete, objects, written, unlisted). Written as
/// it is made, a line at a time; SIGINT or SIGTERM ends the scan at its next object, with the
/// "end" line (complete false), and then the run by that signal. An exception (a shortage of the
/// process) leaves it with the output ended by the "end" line (complete false, the counts so
/// far) once the "begin" line is out, and nothing but whole lines before it.
void WriteJsonScan(engine::HostCalls& calls, const std::vector<ProbedLocation>& locations,
                   const std::vector<ProbedLocation>& given, const ScanChoice& choice);

/// Writes the scan of each of `given` as one line per object written, depth 0 included: its
/// rights as "r l w", the first reason one is missing, and its path, in fixed columns, as found.
/// Interrupted as WriteJsonScan is; an exception leaves it with whole lines written.
void WriteSummaryScan(engine::HostCalls& calls, const std::vector<ProbedLocation>& given, const ScanChoice& choice);
