// Listing a folder's direct subfolders and files, one full path per line.
#pragma once

#include <functional>

#include "storage/storage_folder_ref.h"

/// Takes one line of a listing: called on the platform's thread while the lister waits, one call
/// after another, never at once; the text is valid for the call only.
using ListingLineWriter = std::function<void(const wchar_t* line)>;

/// Hands `writeLine` the full path of every direct subfolder, then of every file; returns when
/// both listings have finished. A listing that fails hands over nothing for its group.
void ListFolderContents(StorageFolderRef folder, const ListingLineWriter& writeLine);
/// Hands `writeLine` one line per direct subfolder, in the runtime's order.
void ListSubfolders(StorageFolderRef folder, const ListingLineWriter& writeLine);
/// Hands `writeLine` one line per file directly in the folder, in the runtime's order.
void ListFiles(StorageFolderRef folder, const ListingLineWriter& writeLine);
