// What changed for one object between a baseline and now: the rule --compare applies.
#pragma once

#include <optional>
#include <string>
#include <vector>

/// One object as one side saw it: what it is, and which rights were allowed.
struct ObjectState {
  std::string kind;  ///< the report's name of its kind ("directory", "file", "link", …); empty when not reached
  bool read = false, list = false, write = false;  ///< allowed; refused, unknown and not tried alike false
};

/// One change of an object, as --compare names it.
struct Change {
  enum class Type {
    kAppeared,  ///< reached now, not before
    kGone,      ///< reached before, not now
    kKind,      ///< reached on both sides as another kind
    kGained,    ///< a right not allowed before and allowed now
    kLost,      ///< a right allowed before and not now
  };
  Type type = Type::kAppeared;
  const wchar_t* right = L"";  ///< for kGained and kLost: "read", "list" or "write"
  std::string before, after;   ///< for kKind: the kinds
};

/// The changes of one object from `before` to `now`, each side none when it holds no record of
/// the object. An object counts as there only when it was reached (a kind): reached on one side
/// only, it appeared or is gone and nothing more is said of it (an object not reached has no
/// right allowed). Reached on both, its kind comes first when it changed, then each right gained
/// or lost, in the order read, list, write. Empty when nothing changed, also when neither side
/// reached it.
std::vector<Change> ChangesBetween(const std::optional<ObjectState>& before, const std::optional<ObjectState>& now);
