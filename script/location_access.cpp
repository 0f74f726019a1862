/*
 * Turns a probed location into the inputs the reports use. A location with a host path is tried
 * through `calls`. One without a host path gets each wanted right as unknown: with the location's
 * error if its path was found, else with a no-path note. The other helpers give the listing
 * outcome and the lookup failure as an error with its code.
 */
#include "script/location_access.h"

#include "platform/kernel.h"

// An error of 0 keeps the code at 0, so "no error" stays zero in both fields.
Why WhyOfError(int error) {
  return {error, error == 0 ? 0u : static_cast<std::uint32_t>(HresultFromHostError(error))};
}

engine::PathAccess TryLocation(engine::HostCalls& calls, const ProbedLocation& location, engine::Rights wanted,
                               engine::FolderListing* listing) {
  if (location.host) return engine::TryPath(calls, *location.host, wanted, listing);
  engine::Trial untried{engine::Answer::kUnknown, 0, engine::Note::kNoPath};
  if (PathWasFound(location)) untried = {engine::Answer::kUnknown, location.error, engine::Note::kNone};
  engine::PathAccess access;
  if (wanted.read) access.read = untried;
  if (wanted.list) access.list = untried;
  if (wanted.write) access.write = untried;
  return access;
}

bool BackslashNamesNotReached(const ProbedLocation& location, const engine::PathAccess& access) {
  return location.source.kind == LocationSource::Kind::kCommandLine && location.host &&
         location.host->find('\\') != std::string::npos && access.kind == engine::Kind::kUnreached;
}

bool WasObtained(const ProbedLocation& location, const engine::FolderListing& listing) {
  return location.host && listing.open_error == 0;
}

// Uses the listing's open error when there is a host path, else the location's stored code if set,
// else a code made from its error.
Why LookupFailure(const ProbedLocation& location, const engine::FolderListing& listing) {
  if (location.host) return WhyOfError(listing.open_error);
  if (location.code) return {location.error, *location.code};
  return WhyOfError(location.error);
}
