// The one mapping from host errno values to HRESULTs.
#pragma once

#include "platform/base_types.h"

namespace platform_posix {

/// The HRESULT that tells a caller why a host call failed with `error` (an errno value).
HRESULT HresultFromErrno(int error);

}  // namespace platform_posix
