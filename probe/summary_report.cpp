/*
 * Builds one aligned line per probe target from its access trials. Each row of id, rights letters,
 * first reason and path is assembled and made console-safe. Every row is held until the widest id
 * and reason are known. Each is then padded to those widths and written to wide standard output,
 * with one flush at the end.
 */
#include "probe/summary_report.h"

#include <algorithm>
#include <cwchar>
#include <iostream>
#include <string>
#include <vector>

#include "probe/console_text.h"
#include "probe/target_access.h"
#include "storage/failure_text.h"

namespace {

struct Row {
  std::wstring id, rights, reason, path;
};

// The columns `text` takes on a terminal: two for a wide character (most of CJK), one for any
// other (the text is terminal-safe already, so none takes none).
std::size_t Columns(const std::wstring& text) {
  std::size_t columns = 0;
  // A wcwidth result of -1 or 0 counts as one column; for example, an ASCII letter followed by one
  // wide CJK character gives 1 + 2 = 3 columns.
  for (const wchar_t c : text) columns += wcwidth(c) == 2 ? 2 : 1;
  return columns;
}

// The given letter when allowed, '-' when denied, and '?' otherwise, which includes any answer
// outside the three listed cases.
wchar_t Letter(const STORAGE_ACCESS_TRIAL& trial, wchar_t allowed) {
  switch (trial.answer) {
    case AccessAnswer::kAllowed: return allowed;
    case AccessAnswer::kDenied: return L'-';
    case AccessAnswer::kUnknown: break;
  }
  return L'?';
}

// The name of what a right met, or "unknown" when it met no host error.
std::wstring NameOf(const STORAGE_ACCESS_TRIAL& trial) {
  const std::wstring name = FAILED(trial.error) ? FailureName(trial.error) : std::wstring();
  return name.empty() ? std::wstring(L"unknown") : name;
}

Row RowOf(const ProbeTarget& target) {
  const ItemAccess access = FindTargetAccess(target);
  // Only a directory, or an item that was never reached, can be listed; any other kind shows '.'
  // in the list column.
  const bool listable = access.kind == StorageItemKind::kDirectory || access.kind == StorageItemKind::kUnreached;
  Row row;
  row.id.assign(target.id.begin(), target.id.end());
  row.rights = {Letter(access.read, L'r'), L' ', listable ? Letter(access.list, L'l') : L'.', L' ',
                Letter(access.write, L'w')};
  // Reasons are taken in this order: where access stops, then the lookup's own failure when it has
  // a name, then the first of read, list and write that was not allowed.
  if (access.stopsAt) {
    row.reason = FailureName(access.stopError) + L" at " + *access.stopsAt;
  } else if (!target.folder && FAILED(target.failure) && !FailureName(target.failure).empty()) {
    row.reason = FailureName(target.failure);
  } else if (access.read.answer != AccessAnswer::kAllowed) {
    row.reason = NameOf(access.read);
  } else if (listable && access.list.answer != AccessAnswer::kAllowed) {
    row.reason = NameOf(access.list);
  } else if (access.write.answer != AccessAnswer::kAllowed) {
    row.reason = NameOf(access.write);
  } else {
    row.reason = L"-";
  }
  row.path = NormalisedPathOf(target);
  // The path falls back from the normalised form to the text as found, then to '-'.
  if (row.path.empty()) row.path = target.path.text;
  if (row.path.empty()) row.path = L"-";
  return row;
}

}  // namespace

void WriteSummaryReport(const ProbeTargetList& targets) {
  std::vector<Row> rows;
  rows.reserve(targets.size());
  std::size_t idWidth = 0, reasonWidth = 0;
  for (const ProbeTarget& target : targets) {
    Row row = RowOf(target);
    row.reason = ConsoleSafeText(row.reason, true);
    row.path = ConsoleSafeText(row.path, true);
    // Id width counts characters, while reason width counts terminal columns, so wide characters
    // in a reason still line up.
    idWidth = std::max(idWidth, row.id.size());
    reasonWidth = std::max(reasonWidth, Columns(row.reason));
    rows.push_back(std::move(row));
  }
  for (const Row& row : rows) {
    // The padding is the width minus the row's own size plus two; for example, ids 'a' and 'abc'
    // get 4 and 2 spaces.
    std::wcout << row.id << std::wstring(idWidth - row.id.size() + 2, L' ') << row.rights << L"  " << row.reason
               << std::wstring(reasonWidth - Columns(row.reason) + 2, L' ') << row.path << L'\n';
  }
  std::wcout.flush();
}
