#include "compare/compare_run.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include <boost/format.hpp>

#include "access/account_switch.h"
#include "access/interruption.h"
#include "access/tree_scan.h"
#include "console/console_text.h"
#include "platform/kernel.h"
#include "compare/baseline.h"
#include "report/json_report.h"
#include "script/location_access.h"
#include "compare/object_comparison.h"
#include "report/process_member.h"
#include "script/probed_location.h"
#include "words/account_words.h"
#include "words/compare_words.h"
#include "words/report_words.h"
#include "report/scan_report.h"
#include "compare/walk_order.h"

namespace {

// The baseline file `name` as messages name it.
std::wstring FileText(const std::string& name) {
  return name == "-" ? std::wstring(StandardInputName) : TextOfHostBytes(name);
}

ObjectState StateNow(engine::Kind kind, const engine::Trial& read, const engine::Trial& list,
                     const engine::Trial& write) {
  ObjectState state;
  if (const char* name = KindName(kind)) state.kind = name;
  state.read = read.answer == engine::Answer::kAllowed;
  state.list = list.answer == engine::Answer::kAllowed;
  state.write = write.answer == engine::Answer::kAllowed;
  return state;
}

// Writes each object's changes as lines, and counts the objects.
class ChangeLines {
 public:
  // The changes of the object shown as `path`, from `before` to `now`.
  void Object(const std::optional<ObjectState>& before, const std::optional<ObjectState>& now,
              std::string_view path) {
    const std::vector<Change> changes = ChangesBetween(before, now);
    if (changes.empty()) {
      ++unchanged_;
      return;
    }
    ++changed_;
    const std::wstring shown = ConsoleSafeText(TextOfHostBytes(path), true);
    for (const Change& change : changes) {
      switch (change.type) {
        case Change::Type::kAppeared: std::wcout << boost::wformat(AppearedFormat) % shown; break;
        case Change::Type::kGone: std::wcout << boost::wformat(GoneFormat) % shown; break;
        case Change::Type::kGained: std::wcout << boost::wformat(GainedFormat) % change.right % shown; break;
        case Change::Type::kLost: std::wcout << boost::wformat(LostFormat) % change.right % shown; break;
        case Change::Type::kKind:
          std::wcout << boost::wformat(KindChangedFormat) % shown %
                            ConsoleSafeText(TextOfHostBytes(change.before), true) %
                            ConsoleSafeText(TextOfHostBytes(change.after), true);
          break;
      }
    }
  }

  // The last line; returns how the comparison ended.
  RunEnd Count() {
    std::wcout << boost::wformat(ComparedFormat) % unchanged_ % changed_;
    std::wcout.flush();
    return changed_ == 0 ? RunEnd::kReachedEnd : RunEnd::kChangesFound;
  }

 private:
  std::uint64_t unchanged_ = 0, changed_ = 0;
};

// Says on standard error that the folder at `path` changed while it was walked, so the
// comparison is not whole: the lines written are kept and no count follows them.
RunEnd NotWhole(const std::string& path) {
  std::wcout.flush();  // the lines written so far come first
  std::wcerr << boost::wformat(ComparisonNotWholeFormat) % ProgramName % ConsoleSafeText(TextOfHostBytes(path), true);
  std::wcerr.flush();
  return RunEnd::kCannotGoOn;
}

// Says on standard error why the baseline `name` cannot be used.
RunEnd Unusable(const std::string& name, const BaselineProblem& problem) {
  std::wcout.flush();  // the lines written so far come first
  const std::wstring file = ConsoleSafeText(FileText(name), true);
  const std::wstring what = ConsoleSafeText(problem.what, true);
  if (problem.line != 0) {
    std::wcerr << boost::wformat(BaselineLineProblemFormat) % ProgramName % file % problem.line % what;
  } else {
    std::wcerr << boost::wformat(UnreadableFileFormat) % ProgramName % file % what;
  }
  std::wcerr.flush();
  return RunEnd::kUnusableInput;
}

// How a location is shown: as the summary shows it now (the form opened, else its path as
// found), else as the baseline recorded it, else by its id.
std::string Shown(const ProbedLocation* now, const BaselineLocation* before) {
  if (now && !now->normalised.empty()) return now->normalised;
  if (now && now->path) return *now->path;
  if (before && before->normalised) return *before->normalised;
  if (before && before->path) return *before->path;
  return std::string(now ? now->id : std::string_view(before->id));
}

// Tries each of `locations` as a report does and compares it with its counterpart in
// `recorded`: one of the seven by its id, a path given by its text, the n-th of a text given
// several times with the n-th. The recorded ones left over are gone.
void CompareLocations(engine::HostCalls& calls, const std::vector<ProbedLocation>& locations,
                      const std::vector<BaselineLocation>& recorded, ChangeLines& lines) {
  std::map<std::string, std::deque<std::size_t>> byId, byPath;
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    if (recorded[i].id == "path") {
      byPath[recorded[i].path.value_or(std::string())].push_back(i);
    } else {
      byId[recorded[i].id].push_back(i);
    }
  }
  std::vector<bool> matched(recorded.size(), false);
  for (const ProbedLocation& location : locations) {
    std::deque<std::size_t>* counterparts = nullptr;
    if (location.id == "path") {
      const auto found = byPath.find(location.path.value_or(std::string()));
      if (found != byPath.end()) counterparts = &found->second;
    } else {
      const auto found = byId.find(std::string(location.id));
      if (found != byId.end()) counterparts = &found->second;
    }
    const BaselineLocation* before = nullptr;
    if (counterparts && !counterparts->empty()) {
      matched[counterparts->front()] = true;
      before = &recorded[counterparts->front()];
      counterparts->pop_front();
    }
    engine::FolderListing listing;  // the list right is the listing, as in the report
    const engine::PathAccess access = TryLocation(calls, location, engine::Rights{}, &listing);
    const ObjectState now = StateNow(access.kind, access.read, access.list, access.write);
    // The same id or text that names another place now (another HOME, a relative path from
    // another folder) is another object: the one recorded is gone from what was probed.
    if (before && before->normalised && !location.normalised.empty() && location.normalised != *before->normalised) {
      lines.Object(before->state, std::nullopt, Shown(nullptr, before));
      lines.Object(std::nullopt, now, Shown(&location, nullptr));
      continue;
    }
    lines.Object(before ? std::optional(before->state) : std::nullopt, now, Shown(&location, before));
  }
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    if (!matched[i]) lines.Object(recorded[i].state, std::nullopt, Shown(nullptr, &recorded[i]));
  }
}

// A scan compared as it is walked: the baseline's entries are read along with the objects found,
// both in walk order, one entry held at a time.
class ScanComparison final : public engine::ScanSink {
 public:
  ScanComparison(Baseline& baseline, ChangeLines& lines, bool only) : baseline_(baseline), lines_(lines), only_(only) {
    Advance();
  }

  // The scan of the path given `top` begins.
  void BeginTop(const std::string& top) {
    top_ = top;
    first_ = true;
  }

  void Found(const engine::ScannedObject& object) override {
    if (failed_) return;
    while (HeldInTop() && WalksBefore(held_.path, object.path)) Gone();
    if (failed_) return;  // what the baseline holds next is not known: nothing more is said
    const ObjectState now = StateNow(object.kind, object.read, object.list, object.write);
    if (HeldInTop() && held_.path == object.path) {
      lines_.Object(held_.state, now, held_.path);
      Advance();
      return;
    }
    // With --only, the baseline left out an object with no right allowed, as the scan does now.
    const bool written = !only_ || now.read || now.list || now.write;
    if (written) lines_.Object(std::nullopt, now, object.path);
  }

  // A folder changed while it was walked: what the walk found is not the tree as it stands, so
  // no count can say what changed. The walk ends here; the first such path is named at the end.
  void Changed(std::string_view path) override {
    if (!changed_) changed_ = std::string(path);
  }

  bool Interrupted() override { return failed_ || changed_ || watch_.Interrupted(); }

  // The scan of the current path given has ended: what the baseline holds of it and was not
  // found is gone.
  void EndTop() {
    while (HeldInTop()) Gone();
  }

  // Every path given was scanned: what the baseline holds besides is gone (entries under no
  // path given). Then the count line, unless the comparison was cut short.
  RunEnd End(const std::string& name) {
    if (!failed_ && !changed_ && !watch_.Interrupted()) {
      first_ = true;
      while (held_valid_ && !failed_) Gone();
    }
    if (failed_) return Unusable(name, problem_);
    if (changed_) return NotWhole(*changed_);
    if (watch_.Interrupted()) {
      std::wcout.flush();
      watch_.EndByTheSignal();
    }
    return lines_.Count();
  }

 private:
  // Whether the entry held belongs to the scan of the current path given: it is under that path
  // and comes after the last one taken for it (a path given twice is scanned twice).
  bool HeldInTop() const {
    return held_valid_ && !failed_ && IsUnderTop(held_.path, held_.depth, top_) &&
           (first_ || WalksBefore(last_, held_.path));
  }

  void Gone() {
    lines_.Object(held_.state, std::nullopt, held_.path);
    Advance();
  }

  // Takes the entry held and reads the next.
  void Advance() {
    if (held_valid_) {
      last_ = std::move(held_.path);
      first_ = false;
    }
    held_valid_ = baseline_.NextEntry(&held_, &problem_);
    failed_ = !held_valid_ && !problem_.what.empty();
  }

  Baseline& baseline_;
  ChangeLines& lines_;
  const bool only_;
  engine::InterruptionWatch watch_;
  std::string top_;
  BaselineEntry held_;
  bool held_valid_ = false;
  bool first_ = true;  // no entry taken yet for the current path given
  std::string last_;   // the path of the last entry taken
  BaselineProblem problem_;
  bool failed_ = false;
  std::optional<std::string> changed_;  // the first folder changed while it was walked
};

// Whether the relative paths of `request`, if any, name here what they named when it was saved:
// false, having said why on standard error, when it was saved in another working folder, or
// does not say where.
bool RelativePathsNameTheSame(engine::HostCalls& calls, const BaselineRequest& request, const std::string& name) {
  bool relative = false;
  for (const std::string& path : request.paths) relative = relative || path.empty() || path.front() != '/';
  if (!relative) return true;
  std::string working;
  if (request.workingFolder && calls.GetCwd(&working) == 0 && working == *request.workingFolder) return true;
  std::wcerr << boost::wformat(BaselineOtherFolderFormat) % ProgramName %
                    ConsoleSafeText(FileText(name), true) %
                    ConsoleSafeText(request.workingFolder ? TextOfHostBytes(*request.workingFolder)
                                                          : std::wstring(BaselineNoFolder),
                                    true);
  std::wcerr.flush();
  return false;
}

RunEnd CompareScan(engine::HostCalls& calls, Baseline& baseline, const std::string& name) {
  const BaselineRequest& request = baseline.request();
  if (!RelativePathsNameTheSame(calls, request, name)) return RunEnd::kUnusableInput;
  ChangeLines lines;
  if (!request.givenOnly) CompareLocations(calls, FindProbedLocations(calls, {}), baseline.locations(), lines);
  engine::ScanRequest scan;
  if (request.only) scan.wanted = *request.only;
  scan.max_depth = request.maxDepth;
  scan.one_file_system = request.oneFileSystem;
  scan.excluded = request.excluded;
  ScanComparison comparison(baseline, lines, request.only.has_value());
  for (const std::string& path : request.paths) {
    if (comparison.Interrupted()) break;
    const ProbedLocation top = GivenLocation(calls, path, "path");
    comparison.BeginTop(path);
    ScanGivenPath(calls, top, scan, comparison);
    if (comparison.Interrupted()) break;
    comparison.EndTop();
  }
  return comparison.End(name);
}

RunEnd CompareReport(engine::HostCalls& calls, const Baseline& baseline) {
  const BaselineRequest& request = baseline.request();
  std::vector<ProbedLocation> locations = FindProbedLocations(calls, request.paths);
  if (request.givenOnly) locations.erase(locations.begin(), locations.begin() + 7);
  ChangeLines lines;
  CompareLocations(calls, locations, baseline.locations(), lines);
  return lines.Count();
}

// Says on standard error when another process than this one saved `baseline`, naming what
// differs: a right gained or lost may then be the process's, not the system's.
void SayWhenAnotherProcessSaved(engine::HostCalls& calls, const Baseline& baseline, const std::string& name) {
  std::string now;
  JsonStream json(now);
  json.BeginObject(JsonStream::Layout::kOneLine);
  WriteProcess(json, engine::ReadProcessIdentity(calls));
  json.EndObject();
  const std::vector<std::string> differ = baseline.ProcessDifferences(now);
  if (differ.empty()) return;
  std::wstring members;
  for (const std::string& member : differ) members += (members.empty() ? L"" : L", ") + TextOfHostBytes(member);
  std::wcerr << boost::wformat(BaselineOtherProcessFormat) % ProgramName %
                    ConsoleSafeText(FileText(name), true) % members;
  std::wcerr.flush();
}

// `id` in a message: its number, or that it could not be read.
template <class Id>
std::wstring IdText(const std::optional<Id>& id) {
  return id ? std::to_wstring(*id) : std::wstring(IdUnknown);
}

// The ids of a process in a message: "uid 65534 gid 65534 groups 65534".
std::wstring IdsText(const std::optional<uid_t>& uid, const std::optional<gid_t>& gid,
                     const std::optional<std::vector<gid_t>>& groups) {
  std::wstring list;
  if (groups) {
    for (const gid_t group : *groups) list += (list.empty() ? L"" : L" ") + std::to_wstring(group);
  }
  if (groups && groups->empty()) list = IdsNoGroups;
  return (boost::wformat(IdsFormat) % IdText(uid) % IdText(gid) % (groups ? list : std::wstring(IdUnknown))).str();
}

// Makes this process ask as the baseline's did: its uid, gid and supplementary groups, switched
// to when they differ from this process's (as --as switches), unless they are root's, which
// root keeps. kReachedEnd to go on; otherwise how the run ends, said on standard error: the
// ids cannot be taken (this process may not switch, or they are root's, or the baseline records
// none), or the switch failed.
RunEnd TakeTheBaselinesIds(engine::HostCalls& calls, const Baseline& baseline, const std::string& name) {
  const std::wstring file = ConsoleSafeText(FileText(name), true);
  const std::optional<BaselineIds> recorded = baseline.RecordedIds();
  if (!recorded) {
    // Compared as this process instead, its answers would say what this process may do, not
    // whether what the baseline's process could do has changed.
    std::wcerr << boost::wformat(BaselineNoIdsFormat) % ProgramName % file;
    std::wcerr.flush();
    return RunEnd::kUnusableInput;
  }
  const engine::ProcessIdentity now = engine::ReadProcessIdentity(calls);
  if (now.uid == recorded->uid && now.gid == recorded->gid && now.groups == recorded->groups) return RunEnd::kReachedEnd;
  if (recorded->uid == 0 && now.uid == 0) return RunEnd::kReachedEnd;
  const std::wstring wanted = IdsText(recorded->uid, recorded->gid, recorded->groups);
  engine::AccountSwitch done;
  done.end = engine::AccountSwitch::End::kNotPermitted;
  if (recorded->uid != 0) done = engine::SwitchToIds(recorded->uid, recorded->gid, recorded->groups);
  std::wcout.flush();
  switch (done.end) {
    case engine::AccountSwitch::End::kSwitched: return RunEnd::kReachedEnd;
    case engine::AccountSwitch::End::kNotPermitted:
      std::wcerr << boost::wformat(BaselineOtherIdsFormat) % ProgramName % file % wanted %
                        IdsText(now.uid, now.gid, now.groups);
      std::wcerr.flush();
      return RunEnd::kUnusableInput;
    default: break;
  }
  std::wcerr << boost::wformat(BaselineSwitchFailedFormat) % ProgramName % file % wanted %
                    SwitchStepText(done.step) %
                    (done.error != 0 ? ErrorMessageText(done.error) : std::wstring(SwitchDidNotHold));
  std::wcerr.flush();
  return RunEnd::kCannotGoOn;
}

}  // namespace

RunEnd RunComparison(engine::HostCalls& calls, const std::string& name) {
  Baseline baseline;
  BaselineProblem problem;
  if (!baseline.Open(engine::RealHostCalls(), name, &problem)) return Unusable(name, problem);
  if (const RunEnd end = TakeTheBaselinesIds(calls, baseline, name); end != RunEnd::kReachedEnd) return end;
  SayWhenAnotherProcessSaved(calls, baseline, name);
  if (baseline.request().scan) return CompareScan(calls, baseline, name);
  return CompareReport(calls, baseline);
}
