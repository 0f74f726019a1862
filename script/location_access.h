// What this process can do with a location's object, and why a location was not obtained.
#pragma once

#include "access/host_calls.h"
#include "access/path_access.h"
#include "platform/base_types.h"
#include "script/probed_location.h"

/// Why something failed, as the report names it: the host error behind it (0 for none) and the
/// platform's result code for it, from the layer's one mapping.
struct Why {
  int error = 0;
  HRESULT result = S_OK;
};

/// The why of a host error.
Why WhyOfError(int error);
/// The why of a platform result code.
Why WhyOfResult(HRESULT result);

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

/// Why `location` was not obtained as a folder, by its listing's open or its own failure.
Why LookupFailure(const ProbedLocation& location, const engine::FolderListing& listing);
