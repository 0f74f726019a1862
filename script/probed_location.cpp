#include "script/probed_location.h"

#include <cerrno>

#include "access/shown_path.h"
#include "script/well_known_locations.h"

bool PathWasFound(const ProbedLocation& location) { return location.path.has_value(); }

ProbedLocation GivenLocation(engine::HostCalls& calls, std::string_view given, std::string_view id) {
  ProbedLocation location{id, std::string(given), {}, std::string(given), {}, std::nullopt, 0, std::nullopt};
  // A zero byte would end the path early: the kernel would open a shorter one.
  if (given.find('\0') != std::string_view::npos) {
    location.error = EINVAL;
    return location;
  }
  location.host = std::string(given);
  location.normalised = engine::ShownPath(calls, given);
  return location;
}

std::vector<ProbedLocation> FindProbedLocations(engine::HostCalls& calls, const std::vector<std::string>& given) {
  std::vector<ProbedLocation> list = FindWellKnownLocations();
  list.reserve(list.size() + given.size());
  for (const std::string& path : given) list.push_back(GivenLocation(calls, path, "path"));
  return list;
}
