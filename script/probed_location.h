// The locations the script modes try, as host bytes and errno values: the seven well-known ones
// (brought over from the dialogue's layer by well_known_locations.h), then each path given.
// Nothing is opened here: each is opened when its turn comes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/host_calls.h"

/// Where a location's path text came from, as the report names it.
struct LocationSource {
  enum class Kind {
    kEnvironment,    ///< a variable (`origin` names it)
    kNativeDefault,  ///< the host's own folder for the role (`origin`: the role)
    kProfileLookup,  ///< the folder of the app-container profile (`origin`: the profile)
    kUserSetting,    ///< a known folder where the user has set it (`origin`: the folder)
    kCommandLine,    ///< a path given on the command line or in an expectations file
  };
  Kind kind = Kind::kCommandLine;
  std::string origin{};
  /// For a native default the host took from a variable of its own (TMPDIR, HOME): its name;
  /// empty otherwise.
  std::string hostVariable{};
};

/// One location to try, every text of it host bytes: its id and label, its path text as found
/// and where it came from, its normalised form, the bytes opened for it, and why there are none.
struct ProbedLocation {
  std::string_view id;  ///< one of the seven's names, "path" for a given one, "expected" for an expectation's
  std::string label;
  LocationSource source;
  /// The path text exactly as found; none when no path was found (a given path always was,
  /// even "").
  std::optional<std::string> path;
  /// For one of the seven, the form its lookup opens; for a given path, the form it is shown in
  /// (ShownPath), never opened. Its entries' paths start with it. Empty when there is none.
  std::string normalised;
  /// The bytes opened: one of the seven's normalised form, a given path as given. None when no
  /// path was found or it was refused.
  std::optional<std::string> host;
  /// Why there are no host bytes: the host error (0 when none is behind it, or when there are).
  int error = 0;
  /// The platform's code for why one of the seven has no host bytes, as its lookup gave it, kept
  /// so that the report names the same code (some codes have no host error, several one); none
  /// for a given path, whose code is its error's.
  std::optional<std::uint32_t> code;
};

/// Whether a path was found for `location`: a given path always was (even ""), a location only
/// when its source gave a text.
bool PathWasFound(const ProbedLocation& location);

/// A path given on the command line or in an expectations file, `given` its host bytes, with id
/// `id`, opened as the kernel reads it: as given (a relative path from the working folder
/// itself, "\" a byte of a name, ".." left to the kernel), so the same bytes name what any other
/// program handed them would open. Refused (EINVAL) only when it holds a zero byte. Its
/// normalised form is the one it is shown in.
ProbedLocation GivenLocation(engine::HostCalls& calls, std::string_view given, std::string_view id);

/// The seven well-known locations in probe order (FindWellKnownLocations), then each of `given`
/// (id "path").
std::vector<ProbedLocation> FindProbedLocations(engine::HostCalls& calls, const std::vector<std::string>& given);
