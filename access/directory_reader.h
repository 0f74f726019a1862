// Reading one directory's direct entries, in one pass, without opening any of them.
#pragma once

#include <functional>

#include "access/entry_names.h"
#include "access/host_calls.h"

namespace engine {

/// A directory's entries from one pass, split by kind, each kind sorted by the names' bytes.
struct DirectoryEntries {
  EntryNames subfolders;  ///< directories after following links
  EntryNames files;       ///< every other entry, broken links included
};

/// Opens `path` relative to `directory` (an open folder or AT_FDCWD) as a directory for reading,
/// links followed, the way every listing opens its folder: a FIFO or a device put there is never
/// opened. A new descriptor, or -errno (ENOTDIR for anything but a folder).
int OpenFolderToList(HostCalls& calls, int directory, const char* path);

/// Reads the entries of the folder open for reading at `folder` from where its read position
/// stands, "." and ".." left out, in the file system's order, handing each name (zero-terminated)
/// and its record's type (a d_type value; DT_UNKNOWN where the file system gives none) to `add`.
/// Reads at most one batch when `one_batch`: enough to tell that the folder can be read. Returns
/// 0, or the errno of the read that failed (entries handed over before it stay handed over).
int ReadEntries(HostCalls& calls, int folder, const std::function<void(const char* name, unsigned char type)>& add,
                bool one_batch = false);

/// Opens `path` relative to `directory` (an open folder or AT_FDCWD) as OpenFolderToList does
/// and reads all its entries into `*entries`, "." and ".." left out. Opening "." of a held folder
/// reads that very folder, with a read position of its own, whatever its path now names, and
/// asks for its read and search rights again. No entry is opened to classify it: a link or an
/// entry of unknown type is asked of the file system (fstatat), so a FIFO never blocks a read.
/// Returns 0, or the errno of the open or the read that failed: a folder removed since it was
/// opened reads as ENOENT, never as empty. A shortage is returned like any other errno: the
/// caller decides what it ends.
int ReadDirectoryAt(HostCalls& calls, int directory, const char* path, DirectoryEntries* entries);

/// Reads the folder held open at `directory` into `*entries`, as ReadDirectoryAt reads it: that
/// very folder, with a read position of its own. With the kernel's /proc it is reopened through
/// /proc/self/fd/N, which checks its read right again but not its search right, so a folder this
/// process may read but not search is listed, as ls lists it (its links and entries of unknown
/// type, which cannot then be asked about, go with the files); without /proc it is reopened as
/// "." of it, which needs the search right too. Throws ProcessShortage for a shortage met while
/// checking /proc.
int ReadHeldDirectory(HostCalls& calls, int directory, DirectoryEntries* entries);

}  // namespace engine
