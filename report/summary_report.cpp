#include "report/summary_report.h"

#include <algorithm>
#include <cwchar>
#include <iostream>
#include <string>

#include <boost/format.hpp>

#include "access/errors.h"
#include "console/console_text.h"
#include "script/location_access.h"
#include "words/report_words.h"

namespace {

struct Row {
  std::wstring id, rights, reason, path;
};

// The columns `text` takes on a terminal: two for a wide character (most of CJK), none for a
// zero-width one (a combining mark, as a name in NFD holds), one for any other (the text is
// terminal-safe already, and a character the locale cannot measure is taken as one).
std::size_t Columns(const std::wstring& text) {
  std::size_t columns = 0;
  for (const wchar_t c : text) {
    const int width = wcwidth(c);
    columns += width == 2 ? 2 : width == 0 ? 0 : 1;
  }
  return columns;
}

}  // namespace

wchar_t RightLetter(const engine::Trial& trial, wchar_t allowed) {
  switch (trial.answer) {
    case engine::Answer::kAllowed: return allowed;
    case engine::Answer::kDenied: return L'-';
    case engine::Answer::kUnknown: break;
  }
  return L'?';
}

void AppendReasonName(const engine::Trial& trial, std::string* out) {
  const std::string_view name = engine::ErrorName(trial.error);
  if (name.empty()) return out->append(kUnknownReasonWord.view()), void();
  out->append(name);
  const char* cause = trial.answer == engine::Answer::kDenied ? CauseName(trial.cause) : nullptr;
  if (!cause) return;
  out->append(kCauseSeparatorWord.view());
  out->append(cause);
}

std::wstring ReasonName(const engine::Trial& trial) {
  std::string name;
  AppendReasonName(trial, &name);
  return std::wstring(name.begin(), name.end());
}

namespace {

// The first reason a right is missing, by the order the line promises.
std::wstring ReasonOf(const ProbedLocation& location, const engine::PathAccess& access,
                      const engine::FolderListing& listing, bool listable) {
  if (access.stop) {
    // The empty path stops before any of it: there is nowhere to name.
    std::wstring reason =
        access.stop->path.empty()
            ? ErrorNameText(access.stop->error)
            : (boost::wformat(StopsAtFormat) % ErrorNameText(access.stop->error) % TextOfHostBytes(access.stop->path))
                  .str();
    if (BackslashNamesNotReached(location, access)) reason += BackslashInNameNote;
    return reason;
  }
  // Only a folder, or a path not reached, is looked up as a folder: that a file is no folder is
  // no reason it lacks a right.
  if (listable && !WasObtained(location, listing)) {
    // A folder refused its listing: that refusal is the list right's, with its cause.
    if (listing.open_error != 0 && access.list.answer == engine::Answer::kDenied) return ReasonName(access.list);
    const std::wstring lookup = ErrorNameText(LookupFailure(location, listing).error);
    if (!lookup.empty()) return lookup;
  }
  if (access.read.answer != engine::Answer::kAllowed) return ReasonName(access.read);
  if (listable && access.list.answer != engine::Answer::kAllowed) return ReasonName(access.list);
  if (access.write.answer != engine::Answer::kAllowed) return ReasonName(access.write);
  return NoneMark;
}

Row RowOf(engine::HostCalls& calls, const ProbedLocation& location) {
  engine::FolderListing listing;
  const engine::PathAccess access = TryLocation(calls, location, engine::Rights{}, &listing);
  const bool listable = access.kind == engine::Kind::kDirectory || access.kind == engine::Kind::kUnreached;
  Row row;
  row.id.assign(location.id.begin(), location.id.end());
  row.rights = {RightLetter(access.read, L'r'), L' ', listable ? RightLetter(access.list, L'l') : L'.', L' ',
                RightLetter(access.write, L'w')};
  row.reason = ReasonOf(location, access, listing, listable);
  const std::string& path = location.normalised.empty() && location.path ? *location.path : location.normalised;
  row.path = path.empty() ? std::wstring(NoneMark) : TextOfHostBytes(path);
  return row;
}

}  // namespace

void WriteSummaryReport(engine::HostCalls& calls, const std::vector<ProbedLocation>& locations) {
  std::vector<Row> rows;
  rows.reserve(locations.size());
  std::size_t idWidth = 0, reasonWidth = 0;
  for (const ProbedLocation& location : locations) {
    Row row = RowOf(calls, location);
    row.reason = ConsoleSafeText(row.reason, true);
    row.path = ConsoleSafeText(row.path, true);
    idWidth = std::max(idWidth, row.id.size());
    reasonWidth = std::max(reasonWidth, Columns(row.reason));
    rows.push_back(std::move(row));
  }
  for (const Row& row : rows) {
    std::wcout << row.id << std::wstring(idWidth - row.id.size() + 2, L' ') << row.rights << L"  " << row.reason
               << std::wstring(reasonWidth - Columns(row.reason) + 2, L' ') << row.path << L'\n';
  }
  std::wcout.flush();
}
