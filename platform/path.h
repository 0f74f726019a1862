// Path text as the folder lookup reads it.
#pragma once

#include "platform/base_types.h"

/// The canonical form of `path` that a folder lookup would open (separators collapsed, "." and
/// ".." resolved lexically) into `*out`, released with LocalFree: "/" and "\" both separate,
/// except in a text the layer handed out as a host path, which keeps its "\" as a byte of a name,
/// as the lookup keeps it. E_INVALIDARG, and a null `*out`, for a path the lookup refuses (empty,
/// relative, a drive letter); `flags` are accepted and ignored.
HRESULT PathAllocCanonicalize(PCWSTR path, ULONG flags, PWSTR* out);
