// What this process can do with a location's object, and why a location was not obtained.
#pragma once

#include <cstdint>

#include "access/host_calls.h"
#include "access/path_access.h"
#include "script/probed_location.h"

/// Why something failed, as the report names it: the host error behind it (0 for none) and the
/// platform's 32-bit result code for it.
struct Why {
  int error = 0;
  std::uint32_t result = 0;
};

/// The why of a host error, its code by the layer's one mapping (0 for none).
Why WhyOfError(int error);

/// Tries the rights `wanted` on `location`'s object (and lists it into `*listing` when given).
/// A location without host bytes is not tried: each wanted right is unknown, with the host error
/// behind why its path was refused, or with Note::kNoPath when no path was found.
engine::PathAccess TryLocation(engine::HostCalls& calls, const ProbedLocation& location, engine::Rights wanted,
                               engine::FolderListing* listing = nullptr);

/// Whether what is said of `location` not being reached adds that a backslash is part of a
/// name: it is a given path, holding "\", whose object `access` did not reach. (Such a path is
/// often written for a host where "\" separates.)
bool BackslashNamesNotReached(const ProbedLocation& location, const engine::PathAccess& access);

/// Whether `location` was obtained as a folder: it has host bytes and `listing` opened them.
bool WasObtained(const ProbedLocation& location, const engine::FolderListing& listing);

/// Why `location` was not obtained as a folder, by its listing's open or its own failure (the
/// code its lookup gave, when it carries one).
Why LookupFailure(const ProbedLocation& location, const engine::FolderListing& listing);
