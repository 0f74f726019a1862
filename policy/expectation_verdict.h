// Whether an expectation holds, and why.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "access/path_access.h"
#include "access/tree_scan.h"
#include "policy/expectations.h"
#include "script/probed_location.h"

/// What the probe found about one expectation.
struct Verdict {
  bool held = false;
  std::wstring why;  ///< in English, for the line that says an expectation is broken
  /// A "deny" that held only because its path does not exist (not reached for ENOENT or
  /// ENOTDIR): counted apart, since a mistyped path holds the same way.
  bool missing = false;
};

/// Adds `right` to the rights `rights` asks for.
void Ask(engine::Rights& rights, Right right);

/// The rights the expectations ask of each location they name, by the location's index (a
/// subtree rule names none: its tree is walked).
std::map<std::size_t, engine::Rights> RightsAsked(const std::vector<Expectation>& expectations);

/// Judges `expectation` by `access`, what its path's object allowed. "allow" holds only when the
/// right was allowed, "deny" only when it was refused or the path is hidden; an answer that could
/// not be told holds neither, since it cannot show that the expectation holds. A hidden path is
/// one not reached for ENOENT, ENOTDIR, or EACCES at a folder on the way (where access stops met
/// the same error): the process can neither read, list nor write it. The exception is a path
/// missing from a segment on (ENOENT there, every segment after it missing too): "deny write"
/// there is judged by `access.create`, the write of the last folder reached, since the process
/// could make the missing folders and the name there (`mkdir -p`). The why is
/// "it was read" (listed, could be written) for an allowed right, the error's name for a refused
/// one, "hidden: " and the error's name for a hidden path, "it could be created" for a missing
/// name its folder would take, and "unknown: " and what is known for one that could not be told.
Verdict Judge(const Expectation& expectation, const engine::PathAccess& access);

/// Judges `expectation` by `trial`, its right's answer alone: "allow" holds when it was allowed,
/// "deny" when it was refused, neither when it could not be told.
Verdict JudgeAnswer(const Expectation& expectation, const engine::Trial& trial);

/// Judges `expectation`, a subtree rule, on `object`, found by walking its tree: as Judge does,
/// an entry that could not be opened for ENOENT, ENOTDIR or EACCES being hidden by its folder.
Verdict JudgeFound(const Expectation& expectation, const engine::ScannedObject& object);

/// Judges `expectation` as Judge does, by `access`, what its path's object `location` allowed;
/// for a given path holding "\" that was not reached, the why adds that a backslash is part of
/// a name.
Verdict JudgeAt(const Expectation& expectation, const ProbedLocation& location, const engine::PathAccess& access);
