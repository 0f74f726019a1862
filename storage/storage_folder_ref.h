// The program's reference to a storage folder.
#pragma once

#include "platform/com_ptr.h"
#include "platform/storage.h"

/// A counted reference to a folder, possibly empty. Empty is the only failure signal of folder
/// resolution: the location was not obtained as a folder.
using StorageFolderRef = ComPtr<IStorageFolder>;
