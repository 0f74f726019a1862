// Turning a path, or the Music library, into a storage folder, and a folder into its path text.
#pragma once

#include <string>

#include "platform/com_ptr.h"
#include "storage/storage_folder_ref.h"

/// The folder at `path` (zero-terminated, possibly empty or malformed), empty whenever the runtime
/// gives none, for whatever reason; then, when `failure` is given, the runtime's code for why
/// goes there (S_OK when a folder was found). Blocks until the runtime has finished the lookup.
StorageFolderRef ResolveFolderFromPath(const wchar_t* path, HRESULT* failure = nullptr);
/// The same for a wide string.
StorageFolderRef ResolveFolderFromPath(const std::wstring& path, HRESULT* failure = nullptr);

/// The folder at `path`, a path given to the program, read as the kernel reads it (a relative
/// path from the working folder itself, "\" a byte of a name, ".." left to the kernel); its own
/// path is the form the path is shown in. Empty, and why in `failure`, as above; blocks as above.
/// A path holding a zero unit is refused.
StorageFolderRef ResolveFolderFromGivenPath(const std::wstring& path, HRESULT* failure = nullptr);

/// The user's Music library, empty when the runtime gives none, with the reason in `failure` as
/// above. Does not wait.
StorageFolderRef ResolveMusicLibrary(HRESULT* failure = nullptr);

/// The full path of a folder, as a copy the caller owns; empty when the folder has no path or
/// the reference is empty. Releases its reference to `folder` before it returns.
std::wstring GetItemPathText(StorageFolderRef folder);
