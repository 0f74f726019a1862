// The locations the script modes try: the seven well-known ones, then each path given, each as
// the host bytes its lookup would open. Nothing is opened here: each is opened when its turn comes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "locations/location_path.h"
#include "platform/base_types.h"

/// One location to try: its id and label, its path text as found and where it came from, and
/// the normalised path its lookup opens, as text and as host bytes.
struct ProbedLocation {
  std::string_view id;    ///< one of the seven's names, "path" for a given one, "expected" for an expectation's
  std::wstring label;
  LocationPath path;
  std::wstring normalised;          ///< the lookup's form; empty when there is none
  std::optional<std::string> host;  ///< the bytes opened; none when no path was found or it was refused
  /// Why there are no host bytes: the source's code, or why the text was refused; S_OK when there
  /// are (or when no path was found and the source gave no reason).
  HRESULT failure = S_OK;
};

/// Whether a path was found for `location`: a given path always was (even ""), a location only
/// when its source gave a text.
bool PathWasFound(const ProbedLocation& location);

/// The seven well-known locations in probe order, then each of `given` (id "path"). Reads the
/// environment, the user's settings and the profile once each.
std::vector<ProbedLocation> FindProbedLocations(const std::vector<std::wstring>& given);

/// A path given on the command line or in an expectations file, with id `id`: a relative one is
/// joined to the current directory and every "\" in it separates, whatever the run found, so the
/// same text always names the same object.
ProbedLocation GivenLocation(const std::wstring& given, std::string_view id);
