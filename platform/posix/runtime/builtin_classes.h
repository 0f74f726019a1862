// The runtime classes the layer's own families provide.
#pragma once

#include "platform/posix/common/layer_only.h"

#include "platform/runtime_core.h"

namespace platform_posix {

/// Adds class `name` (text that lives as long as the process) with `factory` to the classes the
/// runtime provides itself, found when no registration of RoRegisterActivationFactories stands in
/// their place. A family of the layer adds its classes while the process starts, so the runtime
/// core knows no class of its own. Thread-safe; the last addition of a name wins.
void AddBuiltinClass(const wchar_t* name, PFNGETACTIVATIONFACTORY factory);

}  // namespace platform_posix
