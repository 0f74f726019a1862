// Expectations about what this process may do: "allow read /srv/build", "deny write /etc".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "words/right.h"


/// One expectation, as one line of an expectations file gives it.
struct Expectation {
  std::wstring file;     ///< its file as messages name it: as given, "(standard input)" for "-"
  std::size_t line = 0;  ///< its line number, from 1
  std::string text;      ///< the line as written (host bytes), without its line end
  bool allow = true;     ///< "allow" (else "deny")
  Right right = Right::kRead;
  std::string path;      ///< as written (host bytes): relative paths are read from the current directory
  std::string tried;     ///< the path tried: as written, or under the home folder for "~/"; for a
                         ///< subtree rule its root, without the "**" and the "/" before it
  bool subtree = false;  ///< the path's last segment is "**": the rule covers the tree at `tried`
  std::size_t target = 0;  ///< the probed location of its path, set by whoever probes it
};

/// An "exclude PATH" line: an object, or a whole tree, that no rule over a tree judges.
struct Exclusion {
  std::wstring file;     ///< as Expectation::file
  std::size_t line = 0;  ///< its line number, from 1
  std::string path;      ///< as written
  std::string tried;     ///< as Expectation::tried: "~/" read, a final "**" and the "/" before it dropped
  bool subtree = false;  ///< "PATH/**": the tree at `tried`, its root included; else the one object
};

/// Why an expectations file cannot be used: the line and what is wrong with it.
struct ExpectationError {
  std::size_t line = 0;
  std::wstring what;
};

/// Reads expectations from `text`, the host bytes of a file, one a line: `allow|deny read|list|write PATH`, and, when `exclusions` is
/// given, `exclude PATH` (else such a line is malformed). Words are separated by blanks (spaces
/// and tabs); the path is the rest of the line after the last word and its blanks, spaces inside
/// it and all. A line end may be LF or CR LF. A line blank but for blanks is skipped, as is one
/// whose first other character is "#"; any other line ending in a blank is malformed (so a name
/// ending in one cannot be written: it would most likely name nothing, and a "deny" would hold
/// on it for nothing). A path "~" or starting with "~/" is tried under `home` (the home folder
/// of the process checking; empty when it has none, which makes such a line malformed);
/// "~name..." is malformed (a folder named "~" is written "./~"). A path whose last segment is
/// "**" makes a subtree rule (or excludes a tree), about the tree at the path before it ("/" for
/// "/**", "." for "**"); "**" anywhere else in a path is malformed, so a name holding "**"
/// cannot be named. Two subtree rules with the same root as written and the same right: the
/// later is malformed. Fills `*expectations` (and `*exclusions`) in file order and returns true,
/// or returns false with every malformed line in `*errors`, in order, or with the last line's
/// number when no line holds an expectation (a file that checks nothing never passes).
bool ParseExpectations(std::string_view text, const std::string& home, std::vector<Expectation>* expectations,
                       std::vector<ExpectationError>* errors, std::vector<Exclusion>* exclusions = nullptr);

