// A run saved from --json (a report) or --json -r (a scan's JSON Lines), read back for --compare.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "access/process_identity.h"
#include "access/trial.h"
#include "script/named_file.h"
#include "compare/object_comparison.h"

/// What the baseline's run was asked, from its "request": every text as the host bytes it
/// stands for.
struct BaselineRequest {
  bool scan = false;                     ///< a scan's JSON Lines, else a report
  std::vector<std::string> paths;        ///< the paths given, in order
  bool givenOnly = false;                ///< the seven locations were left out
  std::optional<std::size_t> maxDepth;   ///< a scan's --max-depth
  bool oneFileSystem = false;            ///< a scan's -x
  std::set<std::string> excluded;        ///< a scan's --exclude, as the scan writes the paths
  std::optional<engine::Rights> only;    ///< a scan's --only: the rights tried; none without it
  std::optional<std::string> workingFolder;  ///< a scan's working folder, where its relative paths were read; none when not told
};

/// The ids of the process that saved a baseline, from its "process".
struct BaselineIds {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  ///< its supplementary groups, sorted
};

/// One location as the baseline recorded it.
struct BaselineLocation {
  std::string id;                         ///< one of the seven's, or "path"
  std::optional<std::string> path;        ///< its path text as found; none for null
  std::optional<std::string> normalised;  ///< the form it was opened or shown in; none for null
  ObjectState state;
};

/// One object of a scan as the baseline recorded it.
struct BaselineEntry {
  std::string path;
  std::size_t depth = 0;
  ObjectState state;
};

/// Why a baseline cannot be used: what is wrong, and the line of the JSON Lines where it is (0
/// for the file as a whole).
struct BaselineProblem {
  std::wstring what;
  std::size_t line = 0;
};

/// A baseline read as it comes: a report is read whole but for its listings and its verdicts,
/// which are skipped as they come; a scan's JSON Lines a line at a time, so memory grows with
/// its longest line, never with its objects. Only what --compare compares is kept: each
/// object's kind and which rights were allowed.
class Baseline {
 public:
  Baseline();
  ~Baseline();
  Baseline(const Baseline&) = delete;
  Baseline& operator=(const Baseline&) = delete;

  /// Opens `name` ("-": standard input) and reads it up to its first entry: the whole report, or
  /// a scan's "begin" and "location" records. False with why in `*problem` when it cannot be
  /// read, is not JSON, was not written by storage-probe, is of a schema this version does not
  /// read, records no "request" (an older version wrote it), or is not of the documented form
  /// (its "process" ids included). A line of a scan's JSON Lines longer than
  /// kLargestBaselineLine bytes is refused when that many have been read, never held whole; a
  /// report is read as it comes, whatever the length of its lines.
  /// The locations of a report's expectations (id "expected") are left out: they were tried only
  /// for the rights their lines asked.
  bool Open(engine::HostCalls& calls, const std::string& name, BaselineProblem* problem);

  /// What the baseline's run was asked.
  const BaselineRequest& request() const { return request_; }
  /// The members of the "process" that saved it which differ from `now`, the JSON text of an
  /// object whose member "process" is this process's, in the order recorded; none when the
  /// baseline records no process.
  std::vector<std::string> ProcessDifferences(const std::string& now) const;
  /// The uid, gid and supplementary groups of the process that saved it; none when it records
  /// no process, or any of the three as null.
  std::optional<BaselineIds> RecordedIds() const;
  /// Its locations, in the order recorded.
  const std::vector<BaselineLocation>& locations() const { return locations_; }

  /// The next "entry" record of a scan, in the order written ("changed" records are passed
  /// over): true with it in `*entry`; false at the "end" record, or with why in `*problem` when
  /// a line cannot be read or is not a record of the form, or the file ends before its "end".
  bool NextEntry(BaselineEntry* entry, BaselineProblem* problem);

 private:
  // Reads a report, its first line longer than a scan's line may be when `long_first_line`.
  bool ReadReport(BaselineProblem* problem, bool long_first_line);
  // Keeps the "process" member of `head` (a report, or a scan's "begin" record), if it has one;
  // throws Malformed when its ids are not ids.
  void KeepProcess(const nlohmann::json& head);
  bool ReadScanStart(const nlohmann::json& begin, BaselineProblem* problem);
  // The next record of a scan's JSON Lines, or the one held: false at the end of the file (with
  // BaselineNoEnd), or with why when a line cannot be read or is not JSON.
  bool NextRecord(nlohmann::json* record, BaselineProblem* problem);

  NamedFileReader file_;
  BaselineRequest request_;
  std::unique_ptr<nlohmann::json> process_;  // its "process" member, when it has one
  std::vector<BaselineLocation> locations_;
  std::size_t line_ = 0;      // the line of the last record read
  std::unique_ptr<nlohmann::json> held_;  // a record read ahead, to be handed out next
  bool ended_ = false;        // the "end" record was read
};
