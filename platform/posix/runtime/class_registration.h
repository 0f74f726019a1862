// Registering factories of the caller's own ahead of the layer's classes: the seam through which
// tests put doubles of the storage classes in the runtime's place. The program never calls it.
#pragma once

#include "platform/posix/common/layer_only.h"

#include <cstdint>

#include "platform/runtime_core.h"

using RO_REGISTRATION_COOKIE = std::uintptr_t;

/// Registers factory callbacks for `count` class names, ahead of the layer's own classes, until
/// revoked. The names are copied. E_INVALIDARG for a null array or an empty name.
HRESULT RoRegisterActivationFactories(HSTRING* classIds, PFNGETACTIVATIONFACTORY* callbacks, UINT32 count,
                                      RO_REGISTRATION_COOKIE* cookie);

/// Withdraws a registration; an unknown cookie is ignored.
void RoRevokeActivationFactories(RO_REGISTRATION_COOKIE cookie);
