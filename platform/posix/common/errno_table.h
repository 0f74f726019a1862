// The one mapping from host errno values to HRESULTs.
#pragma once

#include "platform/posix/common/layer_only.h"

#include "platform/base_types.h"

namespace platform_posix {

/// The HRESULT that tells a caller why a host call failed with `error` (an errno value). Each
/// errno has a code of its own, so ErrnoFromHresult gives it back.
HRESULT HresultFromErrno(int error);

/// The errno behind a code of the layer's, or 0 for a code that carries none.
int ErrnoFromHresult(HRESULT result);

/// The answer of the file system to a request that failed with `error`, as an HRESULT. A
/// shortage of the process itself (IsProcessShortage) is no answer about the file: it ends the
/// process with one line naming `during` and the cause, so no location is ever reported missing
/// because the process ran short.
HRESULT FileSystemAnswer(int error, const char* during);

}  // namespace platform_posix
