// The runtime classes the layer itself provides.
#pragma once

#include "platform/posix/layer_only.h"

#include "platform/runtime_core.h"

namespace platform_posix {

/// Factory (with IStorageFolderStatics) of the StorageFolder class; one reference in `*factory`.
HRESULT GetStorageFolderFactory(HSTRING classId, IActivationFactory** factory);
/// Factory (with IKnownFoldersStatics) of the KnownFolders class; one reference in `*factory`.
HRESULT GetKnownFoldersFactory(HSTRING classId, IActivationFactory** factory);

}  // namespace platform_posix
