// Path text as the folder lookup reads it.
#pragma once

#include "platform/base_types.h"

/// Reads every "\" as a separator, also in a text the layer handed out itself: the reading for
/// text from outside the program (a command line), which names the same folder whatever else
/// the run found.
constexpr ULONG PATHCCH_CANONICALIZE_SLASHES = 0x00000040;

/// The canonical form of `path` that a folder lookup would open (separators collapsed, "." and
/// ".." resolved lexically) into `*out`, released with LocalFree. Without
/// PATHCCH_CANONICALIZE_SLASHES in `flags`, a text the layer handed out as a host path keeps its
/// "\" as a byte of a name, as the lookup keeps it; with it, "\" always separates. The result of
/// the latter holds no "\", so looking it up opens what it says whatever the run found.
/// E_INVALIDARG, and a null `*out`, for a path the lookup refuses (empty, relative, a drive
/// letter); other flags are accepted and ignored.
HRESULT PathAllocCanonicalize(PCWSTR path, ULONG flags, PWSTR* out);
