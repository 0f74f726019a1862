// Folders and files of the host file system as storage items.
#pragma once

#include <string>

#include "platform/storage.h"

namespace platform_posix {

/// Opens the directory at `hostPath` (absolute, normalised host bytes) for reading, links
/// followed, and hands out a folder for it in `*folder` (one reference). The directory is not
/// kept open. A failure code from the errno table, and a null `*folder`, when it cannot be opened.
HRESULT OpenFolder(const std::string& hostPath, IStorageFolder** folder);

/// A new folder item for `hostPath` without checking it (an entry found by a listing).
IStorageFolder* NewFolderItem(std::string hostPath);
/// A new file item for `hostPath`.
IStorageFile* NewFileItem(std::string hostPath);

}  // namespace platform_posix
