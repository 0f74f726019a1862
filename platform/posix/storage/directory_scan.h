// Reading one directory's direct entries for the storage family, through the access engine's one
// directory reader, so that the dialogue and the report list the same lines.
#pragma once

#include "platform/posix/common/layer_only.h"

#include <string>

#include "access/directory_reader.h"
#include "platform/base_types.h"

namespace platform_posix {

using engine::DirectoryEntries;
using engine::EntryNames;

/// Reads the open directory `directory` (borrowed, its read position left alone) into
/// `*entries`, as engine::ReadHeldDirectory reads it: that very directory, even if its path now
/// names another, with a read position of its own, its read right checked again (and its search
/// right too where /proc cannot reopen it).
/// The file system's answer (FileSystemAnswer) when it can no longer be read.
HRESULT ScanDirectory(int directory, DirectoryEntries* entries);

/// The same for the directory at host path `folder`, opened for this scan only.
HRESULT ScanDirectory(const std::string& folder, DirectoryEntries* entries);

}  // namespace platform_posix
