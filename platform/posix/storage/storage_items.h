// Folders and files of the host file system as storage items.
#pragma once

#include "platform/posix/common/layer_only.h"

#include <string>

#include "platform/storage.h"

namespace platform_posix {

/// Opens the directory at `hostPath` (host bytes, as the kernel reads them) for reading, links
/// followed, and hands out a folder for it in `*folder` (one reference), whose own path is
/// `shownPath` (host bytes; its entries' paths start with it). The folder holds the
/// directory open for its whole life and its listings read that very directory, so a folder
/// renamed or replaced by a link afterwards is never confused with another; each listing asks
/// for read permission again, so one made unreadable meanwhile fails. The file system's
/// answer (FileSystemAnswer), and a null `*folder`, when it cannot be opened. One pass over the
/// directory serves a subfolder listing and the file listing that follows it (or the reverse).
HRESULT OpenFolder(const std::string& hostPath, const std::string& shownPath, IStorageFolder** folder);

/// A new folder item for `hostPath` without opening it (an entry found by a listing, which must
/// never be opened to classify it); its own listings open the path when they run.
IStorageFolder* NewFolderItem(std::string hostPath);

}  // namespace platform_posix
