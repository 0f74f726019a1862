// Listing a folder's direct subfolders and files, one full path per line.
#pragma once

#include <functional>

#include "platform/base_types.h"
#include "storage/storage_folder_ref.h"

/// Takes one line of a listing: called on the platform's thread while the lister waits, one call
/// after another, never at once; the text is valid for the call only.
using ListingLineWriter = std::function<void(const wchar_t* line)>;

/// Hands `writeLine` the full path of every direct subfolder, then of every file; returns when
/// both listings have finished. A listing that fails hands over nothing for its group (or, when
/// only some items could not be had, the others); the other group is listed all the same.
void ListFolderContents(StorageFolderRef folder, const ListingLineWriter& writeLine);

/// Hands `writeLine` one line per direct subfolder, in the runtime's order. Returns S_OK when the
/// listing was whole, else the platform's code for why it was not: a listing that cannot start,
/// whose handler is refused, that ends in error or is cancelled, or an item the runtime does
/// not give. An empty folder returns S_OK with no line; a failed listing is never an empty one.
HRESULT ListSubfolders(StorageFolderRef folder, const ListingLineWriter& writeLine);

/// The same for the files directly in the folder.
HRESULT ListFiles(StorageFolderRef folder, const ListingLineWriter& writeLine);
