#include "report/script_run.h"

#include <iostream>
#include <map>

#include <boost/format.hpp>

#include "console/console_text.h"
#include "report/expectation_file.h"
#include "report/expectation_verdict.h"
#include "report/expectations.h"
#include "report/json_report.h"
#include "report/location_access.h"
#include "report/probed_location.h"
#include "report/report_words.h"
#include "report/summary_report.h"

namespace {

// Reads the expectations file `name` into `*expectations`; false, having said why on standard
// error, when it cannot be read or a line is malformed.
bool LoadExpectations(const std::wstring& name, std::vector<Expectation>* expectations) {
  const std::wstring shown = ConsoleSafeText(name == L"-" ? StandardInputName : name, true);
  std::wstring text, problem;
  if (!ReadExpectationFile(name, &text, &problem)) {
    std::wcerr << boost::wformat(UnreadableExpectationsFormat) % ProgramName % shown % problem;
    std::wcerr.flush();
    return false;
  }
  ExpectationError error;
  if (!ParseExpectations(text, expectations, &error)) {
    std::wcerr << boost::wformat(MalformedExpectationFormat) % shown % error.line % ConsoleSafeText(error.what, true);
    std::wcerr.flush();
    return false;
  }
  return true;
}

// Appends a location (id "expected") for each path the expectations name, once however many
// lines name it, and points each expectation at its location.
void AddExpectedLocations(std::vector<ProbedLocation>& locations, std::vector<Expectation>& expectations) {
  std::map<std::wstring, std::size_t> locationOf;
  for (Expectation& expectation : expectations) {
    const auto [at, added] = locationOf.try_emplace(expectation.path, locations.size());
    if (added) locations.push_back(GivenLocation(expectation.path, "expected"));
    expectation.target = at->second;
  }
}

// Tries each expected path for the rights its lines ask and writes one line for each expectation
// that does not hold; returns whether all held.
bool WriteBrokenExpectations(engine::HostCalls& calls, const std::vector<ProbedLocation>& locations,
                             const std::vector<Expectation>& expectations) {
  std::map<std::size_t, engine::PathAccess> accesses;
  for (const auto& [target, rights] : RightsAsked(expectations)) {
    accesses.emplace(target, TryLocation(calls, locations[target], rights));
  }
  bool allHeld = true;
  for (const Expectation& expectation : expectations) {
    const Verdict verdict = Judge(expectation, accesses.at(expectation.target));
    if (verdict.held) continue;
    allHeld = false;
    std::wcout << boost::wformat(BrokenExpectationFormat) % (expectation.allow ? L"allow" : L"deny") %
                      RightName(expectation.right) % ConsoleSafeText(expectation.path, true) %
                      ConsoleSafeText(verdict.why, true);
  }
  std::wcout.flush();
  return allHeld;
}

}  // namespace

RunEnd RunScriptMode(engine::HostCalls& calls, const ScriptRequest& request) {
  std::vector<Expectation> expectations;
  if (request.expectFile && !LoadExpectations(*request.expectFile, &expectations)) {
    return RunEnd::kUnusableExpectations;
  }
  std::vector<ProbedLocation> locations = FindProbedLocations(request.paths);
  if (request.expectFile) AddExpectedLocations(locations, expectations);
  bool held = true;
  if (request.json) {
    held = WriteJsonReport(calls, locations, request.expectFile ? &expectations : nullptr);
  } else if (request.expectFile) {
    held = WriteBrokenExpectations(calls, locations, expectations);
  } else {
    WriteSummaryReport(calls, locations);
  }
  return held ? RunEnd::kReachedEnd : RunEnd::kExpectationBroken;
}
