// Path text as the folder lookup reads it.
#pragma once

#include "platform/base_types.h"

/// The canonical form of `path` that a folder lookup would open (separators collapsed, "." and
/// ".." resolved lexically) into `*out`, released with LocalFree. E_INVALIDARG, and a null
/// `*out`, for a path the lookup refuses (empty, relative, a drive letter). `flags` is accepted
/// and ignored.
HRESULT PathAllocCanonicalize(PCWSTR path, ULONG flags, PWSTR* out);
