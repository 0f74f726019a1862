#include "cli/script_run.h"

#include <iostream>
#include <map>

#include <boost/format.hpp>

#include "console/console_text.h"
#include "compare/compare_run.h"
#include "script/named_file.h"
#include "policy/expectation_verdict.h"
#include "policy/expectations.h"
#include "report/json_report.h"
#include "script/location_access.h"
#include "script/probed_location.h"
#include "script/well_known_locations.h"
#include "words/policy_words.h"
#include "words/report_words.h"
#include "words/right_names.h"
#include "words/verdict_words.h"
#include "report/scan_report.h"
#include "policy/subtree_rules.h"
#include "report/summary_report.h"

namespace {

// The file `name` as messages name it: as given, "(standard input)" for "-".
std::wstring FileText(const std::string& name) {
  return name == "-" ? std::wstring(StandardInputName) : TextOfHostBytes(name);
}

// Appends the expectations of the file `name` to `*expectations`, each naming the file; false,
// having said why on standard error, when it cannot be read or a line is malformed. The file is
// read on its own, so one that checks nothing is refused even after others that check much.
bool LoadExpectations(const std::string& name, std::vector<Expectation>* expectations,
                      std::vector<Exclusion>* exclusions) {
  const std::wstring file = FileText(name);
  const std::wstring shown = ConsoleSafeText(file, true);
  std::string text;
  std::wstring problem;
  if (!ReadNamedFile(engine::RealHostCalls(), name, kLargestExpectationsFile, &text, &problem)) {
    std::wcerr << boost::wformat(UnreadableFileFormat) % ProgramName % shown % problem;
    std::wcerr.flush();
    return false;
  }
  std::vector<Expectation> read;
  std::vector<ExpectationError> errors;
  std::vector<Exclusion> excluded;
  if (!ParseExpectations(text, HomeFolder(), &read, &errors, &excluded)) {
    for (const ExpectationError& error : errors) {
      std::wcerr << boost::wformat(MalformedExpectationFormat) % shown % error.line % ConsoleSafeText(error.what, true);
    }
    std::wcerr.flush();
    return false;
  }
  for (Expectation& expectation : read) {
    expectation.file = file;
    expectations->push_back(std::move(expectation));
  }
  for (Exclusion& exclusion : excluded) {
    exclusion.file = file;
    exclusions->push_back(std::move(exclusion));
  }
  return true;
}

// Appends the paths of the file `name` ("-": standard input), each ended by a zero byte (the last
// one may end with the file), to `*paths`; false, having said why on standard error, when it
// cannot be read or names an empty path.
bool LoadPathList(const std::string& name, std::vector<std::string>* paths) {
  const std::wstring shown = ConsoleSafeText(FileText(name), true);
  std::string text;
  std::wstring problem;
  if (!ReadNamedFile(engine::RealHostCalls(), name, kLargestPathList, &text, &problem)) {
    std::wcerr << boost::wformat(UnreadableFileFormat) % ProgramName % shown % problem;
    std::wcerr.flush();
    return false;
  }
  std::size_t number = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\0', at), text.size());
    ++number;
    if (end == at) {
      std::wcerr << boost::wformat(EmptyListedPathFormat) % ProgramName % shown % number;
      std::wcerr.flush();
      return false;
    }
    paths->emplace_back(text, at, end - at);
    at = end + 1;
  }
  return true;
}

// Reads every file of `names` in order, the expectations of all of them into `*expectations`
// and their exclusions into `*exclusions`; false when any cannot be used, each such file said on
// standard error, not only the first.
bool LoadAllExpectations(const std::vector<std::string>& names, std::vector<Expectation>* expectations,
                         std::vector<Exclusion>* exclusions) {
  bool usable = true;
  for (const std::string& name : names) usable = LoadExpectations(name, expectations, exclusions) && usable;
  return usable;
}

// Appends a location (id "expected") for each path the expectations name, once however many
// lines of however many files name it, and points each expectation at its location.
void AddExpectedLocations(engine::HostCalls& calls, std::vector<ProbedLocation>& locations,
                          std::vector<Expectation>& expectations) {
  std::map<std::string, std::size_t> locationOf;
  for (Expectation& expectation : expectations) {
    if (expectation.subtree) continue;  // its tree is walked instead
    const auto [at, added] = locationOf.try_emplace(expectation.tried, locations.size());
    if (added) locations.push_back(GivenLocation(calls, expectation.tried, "expected"));
    expectation.target = at->second;
  }
}

// The line of one expectation that does not hold, naming its file when `namesFiles`: for a
// subtree rule, the object that breaks it first.
void WriteBroken(const Expectation& expectation, std::string_view object, const Verdict& verdict, bool namesFiles) {
  const wchar_t* const want = WideWantWord(expectation.allow);
  const std::wstring why = ConsoleSafeText(verdict.why, true);
  const std::wstring file = namesFiles ? ConsoleSafeText(expectation.file, true) : std::wstring();
  if (expectation.subtree) {
    const std::wstring shown = ConsoleSafeText(TextOfHostBytes(object), true);
    const std::wstring path = ConsoleSafeText(TextOfHostBytes(expectation.path), true);
    if (namesFiles) {
      std::wcout << boost::wformat(BrokenUnderRuleInFileFormat) % shown % want % WideRightName(expectation.right) % path %
                        file % expectation.line % why;
    } else {
      std::wcout << boost::wformat(BrokenUnderRuleFormat) % shown % want % WideRightName(expectation.right) % path %
                        expectation.line % why;
    }
    return;
  }
  const std::wstring written = TextOfHostBytes(expectation.path);
  const std::wstring path = ConsoleSafeText(
      expectation.tried == expectation.path
          ? written
          : (boost::wformat(TriedPathFormat) % written % TextOfHostBytes(expectation.tried)).str(),
      true);
  if (namesFiles) {
    std::wcout << boost::wformat(BrokenExpectationInFileFormat) % file % expectation.line % want %
                      WideRightName(expectation.right) % path % why;
  } else {
    std::wcout << boost::wformat(BrokenExpectationFormat) % want % WideRightName(expectation.right) % path % why;
  }
}

// How many judgements held (and of them, how many on a path that does not exist), how many
// broke, and how many objects exclusions left out.
struct Counts {
  std::size_t held = 0, missing = 0, broken = 0, left_out = 0;
};

// The verdict's last line: "N held", with "(K on paths that do not exist)" when K > 0, then
// ", M broken" when M > 0 and ", L left out" when L > 0.
std::wstring CountLine(const Counts& counts) {
  std::wstring line = (boost::wformat(HeldCountFormat) % counts.held).str();
  if (counts.missing == 1) line += OneMissingCount;
  if (counts.missing > 1) line += (boost::wformat(MissingCountFormat) % counts.missing).str();
  if (counts.broken > 0) line += (boost::wformat(BrokenCountFormat) % counts.broken).str();
  if (counts.left_out > 0) line += (boost::wformat(LeftOutCountFormat) % counts.left_out).str();
  return line + L"\n";
}

// Tries each expected path for the rights its lines ask, then walks the trees of the subtree
// rules, leaving out what `left_out` names, and writes one line for each expectation, and each
// object and right of a subtree rule, that does not hold, naming its file and line when
// `namesFiles`; then the count, unless `quiet`. Returns whether all held.
bool WriteBrokenExpectations(engine::HostCalls& calls, const std::vector<ProbedLocation>& locations,
                             const std::vector<Expectation>& expectations, const std::vector<RuleTree>& trees,
                             const LeftOutPaths& left_out, bool namesFiles, bool quiet) {
  std::map<std::size_t, engine::PathAccess> accesses;
  for (const auto& [target, rights] : RightsAsked(expectations)) {
    accesses.emplace(target, TryLocation(calls, locations[target], rights));
  }
  Counts counts;
  const auto count = [&](const Expectation& expectation, std::string_view object, const Verdict& verdict) {
    if (verdict.held) {
      ++counts.held;
      if (verdict.missing) ++counts.missing;
    } else {
      ++counts.broken;
      if (!quiet) WriteBroken(expectation, object, verdict, namesFiles);
    }
  };
  for (const Expectation& expectation : expectations) {
    if (expectation.subtree) continue;
    count(expectation, {}, JudgeAt(expectation, locations[expectation.target], accesses.at(expectation.target)));
  }
  const DecidedObjects decided = DecidedByExactRules(calls, expectations);
  counts.left_out = JudgeRuleTrees(calls, trees, expectations, decided, left_out, [&](const TreeJudgement& judgement) {
                      count(expectations[judgement.rule], judgement.object, judgement.verdict);
                    }).size();
  if (!quiet) std::wcout << CountLine(counts);
  std::wcout.flush();
  return counts.broken == 0;
}

// Finds the trees of the subtree rules of `expectations` into `*trees`; false, having named on
// standard error each rule that repeats another's tree and right, when there is one.
bool FindTrees(engine::HostCalls& calls, const std::vector<Expectation>& expectations, std::vector<RuleTree>* trees) {
  std::vector<RepeatedRule> repeated;
  if (FindRuleTrees(calls, expectations, trees, &repeated)) return true;
  for (const RepeatedRule& rule : repeated) {
    const Expectation& expectation = expectations[rule.rule];
    std::wcerr << boost::wformat(MalformedExpectationFormat) % ConsoleSafeText(expectation.file, true) %
                      expectation.line % ConsoleSafeText(rule.what, true);
  }
  std::wcerr.flush();
  return false;
}

// The scan that `request` asks for, the paths it leaves out as the host bytes the scan writes.
ScanChoice ChoiceOf(const ScriptRequest& request) {
  ScanChoice choice;
  if (request.only) choice.request.wanted = {request.onlyRead, request.onlyList, request.onlyWrite};
  choice.only = request.only;
  choice.givenOnly = request.givenOnly;
  if (request.hasMaxDepth) choice.request.max_depth = request.maxDepth;
  choice.request.one_file_system = request.oneFileSystem;
  for (std::string path : request.excluded) {
    // An object's path never ends with "/": "dir/" leaves out what "dir" does.
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    choice.request.excluded.insert(std::move(path));
  }
  return choice;
}

// Scans each path given, after the seven locations' lines unless only the given ones are asked.
void RunScan(engine::HostCalls& calls, const ScriptRequest& request) {
  std::vector<ProbedLocation> locations;
  if (!request.givenOnly) locations = FindWellKnownLocations();
  std::vector<ProbedLocation> given;
  given.reserve(request.paths.size());
  for (const std::string& path : request.paths) given.push_back(GivenLocation(calls, path, "path"));
  const ScanChoice choice = ChoiceOf(request);
  if (request.json) {
    WriteJsonScan(calls, locations, given, choice);
  } else {
    WriteSummaryScan(calls, given, choice);
  }
}

}  // namespace

RunEnd RunScriptMode(engine::HostCalls& calls, const ScriptRequest& given) {
  if (!given.compareFile.empty()) return RunComparison(calls, given.compareFile);
  ScriptRequest listed;
  if (!given.files0From.empty()) {
    listed = given;
    if (!LoadPathList(given.files0From, &listed.paths)) return RunEnd::kUnusableInput;
  }
  const ScriptRequest& request = given.files0From.empty() ? given : listed;
  if (request.recursive) {
    RunScan(calls, request);
    return RunEnd::kReachedEnd;
  }
  const bool expecting = !request.expectFiles.empty();
  // With one file every verdict is that file's, and its lines stay as they always were.
  const bool namesFiles = request.expectFiles.size() > 1;
  std::vector<Expectation> expectations;
  std::vector<Exclusion> exclusions;
  if (!LoadAllExpectations(request.expectFiles, &expectations, &exclusions)) return RunEnd::kUnusableInput;
  const LeftOutPaths left_out = LeftOutBy(exclusions);
  std::vector<RuleTree> trees;
  if (!FindTrees(calls, expectations, &trees)) return RunEnd::kUnusableInput;
  std::vector<ProbedLocation> locations = FindProbedLocations(calls, request.paths);
  // With only the given paths asked, the seven are left out.
  if (request.givenOnly) locations.erase(locations.begin(), locations.begin() + 7);
  if (expecting) AddExpectedLocations(calls, locations, expectations);
  bool held = true;
  if (request.json) {
    held = WriteJsonReport(calls, locations, expecting ? &expectations : nullptr, trees, left_out, namesFiles);
  } else if (expecting) {
    held = WriteBrokenExpectations(calls, locations, expectations, trees, left_out, namesFiles, request.quiet);
  } else {
    WriteSummaryReport(calls, locations);
  }
  return held ? RunEnd::kReachedEnd : RunEnd::kExpectationBroken;
}
