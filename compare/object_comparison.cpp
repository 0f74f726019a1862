/*
 * Compares two optional records of one object and lists the changes in a fixed order. Presence
 * comes first, then kind, then the read, list and write flags.
 */
#include "compare/object_comparison.h"

#include "words/right_names.h"

namespace {

// A side counts only when it is recorded and has a non-empty kind. The flags of an unreached side
// are never read.
bool Reached(const std::optional<ObjectState>& side) { return side && !side->kind.empty(); }

}  // namespace

std::vector<Change> ChangesBetween(const std::optional<ObjectState>& before, const std::optional<ObjectState>& now) {
  std::vector<Change> changes;
  // When either side is unreached, at most one of appeared or gone is pushed and no rights are
  // compared. Neither side reached gives an empty list.
  if (!Reached(before) || !Reached(now)) {
    if (Reached(now)) changes.push_back({Change::Type::kAppeared, L"", {}, {}});
    if (Reached(before)) changes.push_back({Change::Type::kGone, L"", {}, {}});
    return changes;
  }
  if (before->kind != now->kind) changes.push_back({Change::Type::kKind, L"", before->kind, now->kind});
  // The table's order, read then list then write, fixes the order of the gained and lost entries.
  const struct {
    const wchar_t* name;
    bool before, now;
  } rights[] = {{WideRightName(Right::kRead), before->read, now->read},
                {WideRightName(Right::kList), before->list, now->list},
                {WideRightName(Right::kWrite), before->write, now->write}};
  for (const auto& right : rights) {
    if (right.before == right.now) continue;
    changes.push_back({right.now ? Change::Type::kGained : Change::Type::kLost, right.name, {}, {}});
  }
  return changes;
}
