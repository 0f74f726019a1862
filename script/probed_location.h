// The locations the script modes try: the seven well-known ones, then each path given, each as
// the host bytes that are opened for it. Nothing is opened here: each is opened when its turn
// comes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/host_calls.h"
#include "locations/location_path.h"
#include "platform/base_types.h"

/// One location to try: its id and label, its path text as found and where it came from, its
/// normalised form, and the host bytes opened for it.
struct ProbedLocation {
  std::string_view id;    ///< one of the seven's names, "path" for a given one, "expected" for an expectation's
  std::wstring label;
  LocationPath path;
  /// For one of the seven, the form its lookup opens; for a given path, the form it is shown in
  /// (ShownPath), never opened. Its entries' paths start with it. Empty when there is none.
  std::wstring normalised;
  /// The bytes opened: one of the seven's normalised form, a given path as given. None when no
  /// path was found or it was refused.
  std::optional<std::string> host;
  /// Why there are no host bytes: the source's code, or why the text was refused; S_OK when there
  /// are (or when no path was found and the source gave no reason).
  HRESULT failure = S_OK;
};

/// Whether a path was found for `location`: a given path always was (even ""), a location only
/// when its source gave a text.
bool PathWasFound(const ProbedLocation& location);

/// The seven well-known locations in probe order, then each of `given` (id "path"). Reads the
/// environment, the user's settings and the profile once each.
std::vector<ProbedLocation> FindProbedLocations(engine::HostCalls& calls, const std::vector<std::wstring>& given);

/// A path given on the command line or in an expectations file, with id `id`, opened as the
/// kernel reads it: its host bytes as given (a relative path from the working folder itself,
/// "\" a byte of a name, ".." left to the kernel), so the same text names what any other
/// program handed it would open. Refused (E_INVALIDARG) only when it holds a zero byte or text
/// no host name can carry. Its normalised form is the one it is shown in.
ProbedLocation GivenLocation(engine::HostCalls& calls, const std::wstring& given, std::string_view id);

/// The host bytes of `text`, each unit carrying a host byte going back to that byte; none for
/// text no host name can carry.
std::optional<std::string> HostBytesOf(const std::wstring& text);

/// Host bytes as text, each byte that is not UTF-8 kept as the unit that carries it.
std::wstring TextOfHostBytes(const std::string& bytes);
