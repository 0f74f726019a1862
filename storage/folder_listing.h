// Writing a folder's direct subfolders and files to the console.
#pragma once

#include "storage/storage_folder_ref.h"

/// Writes the full path of every direct subfolder, then of every file, one per line; returns when
/// both listings have finished. A listing that fails writes nothing for its group.
void ListFolderContents(StorageFolderRef folder);
/// Writes one line per direct subfolder, in the runtime's order.
void ListSubfolders(StorageFolderRef folder);
/// Writes one line per file directly in the folder, in the runtime's order.
void ListFiles(StorageFolderRef folder);
