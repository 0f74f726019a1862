/*
 * Tests ChangesBetween by rendering each result as one comma-separated line through Shown and
 * comparing it with the expected text, each case named by SCOPED_TRACE.
 */
#include "compare/object_comparison.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The changes as text: "gained read", "lost write", "appeared", "gone", "kind file directory".
std::string Shown(const std::vector<Change>& changes) {
  std::string shown;
  for (const Change& change : changes) {
    // The separator goes only between entries, so an empty list renders as "".
    if (!shown.empty()) shown += ", ";
    // Change::right defaults to L"", so this is empty for appeared, gone and kind entries.
    const std::wstring right = change.right;
    switch (change.type) {
      case Change::Type::kAppeared: shown += "appeared"; break;
      case Change::Type::kGone: shown += "gone"; break;
      case Change::Type::kKind: shown += "kind " + change.before + " " + change.after; break;
      // Each wide unit is narrowed to one char, which keeps the ASCII right names read, list and
      // write intact.
      case Change::Type::kGained: shown += "gained " + std::string(right.begin(), right.end()); break;
      case Change::Type::kLost: shown += "lost " + std::string(right.begin(), right.end()); break;
    }
  }
  return shown;
}

// An object reached counts as there; one not reached, or not recorded, does not, and says
// nothing of its rights; a right is compared only between two objects reached.
TEST(ChangesBetween, NamesEachChangeOfAnObjectReachedOnEitherSide) {
  // Three directory states differ only in rights, so pairs of them isolate gained and lost. The
  // file state differs in kind as well.
  const ObjectState folder{"directory", true, true, true};
  const ObjectState readOnly{"directory", true, true, false};
  const ObjectState shut{"directory", false, false, false};
  const ObjectState file{"file", true, false, true};
  // Its empty kind makes it unreached even though its flags are given, so it behaves like a
  // missing record.
  const ObjectState unreached{"", false, false, false};
  const struct {
    const char* what;
    std::optional<ObjectState> before, now;
    std::string changes;
  } cases[] = {
      {"the same", folder, folder, ""},
      {"a right gained", readOnly, folder, "gained write"},
      {"rights lost, in the order read, list, write", folder, shut, "lost read, lost list, lost write"},
      {"gained and lost at once", readOnly, ObjectState{"directory", false, true, true}, "lost read, gained write"},
      {"no longer recorded", folder, std::nullopt, "gone"},
      {"no longer reached", folder, unreached, "gone"},
      {"recorded now only", std::nullopt, file, "appeared"},
      {"reached now only", unreached, file, "appeared"},
      {"reached on neither side", unreached, unreached, ""},
      {"recorded unreached, now not recorded", unreached, std::nullopt, ""},
      {"another kind, then its rights", file, folder, "kind file directory, gained list"},
      {"another kind with the same rights", ObjectState{"fifo", false, false, false},
       ObjectState{"socket", false, false, false}, "kind fifo socket"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Compares whole rendered lines, so both the set of changes and their order must match.
    EXPECT_EQ(Shown(ChangesBetween(c.before, c.now)), c.changes);
  }
}

}  // namespace
