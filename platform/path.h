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

/// The full path of `path` into `buffer`, which has room for `bufferLength` units: an absolute
/// path ("/" or "\" first) as it is, a relative one joined to the process's current directory,
/// then normalised as PathAllocCanonicalize does with PATHCCH_CANONICALIZE_SLASHES ("/" and "\"
/// in `path` both separate; the current directory's own bytes are kept as they are). Returns the
/// length written, without the terminating zero; when the buffer is too small, writes nothing
/// and returns the size needed, terminator included. 0 with the last error set on failure:
/// ERROR_INVALID_PARAMETER for an empty path, a drive-letter form ("C:...") or a zero unit, or
/// the host's reason the current directory has no path (it was removed: ERROR_PATH_NOT_FOUND).
/// The result is a text the layer handed out: a later lookup of exactly it opens what it names.
/// `filePart`, when not null, receives the start of the last segment in `buffer` (null for "/").
DWORD GetFullPathNameW(LPCWSTR path, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart);
