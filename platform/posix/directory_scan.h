// Reading one directory's direct entries without opening any of them.
#pragma once

#include "platform/posix/layer_only.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/base_types.h"

namespace platform_posix {

/// Which entries of a directory a scan keeps.
enum class EntryKind {
  kSubfolders,  // directories after following links
  kFiles,       // every other entry, broken links included
};

/// The names of a directory's entries of one kind, sorted by their bytes, kept compactly: every
/// name in one buffer, each followed by a zero byte.
class EntryNames {
 public:
  std::size_t size() const { return starts_.size(); }
  std::string_view operator[](std::size_t i) const { return std::string_view(bytes_.data() + starts_[i]); }

 private:
  friend HRESULT ScanDirectory(int, EntryKind, EntryNames*);
  std::string bytes_;
  std::vector<std::size_t> starts_;
};

/// Reads the entries of `kind` of the open directory `directory` (borrowed; read from its start
/// through a descriptor of the scan's own, so the directory is the one opened, even if its path
/// now names another) into `*names`. "." and ".." are left out. The file system's answer
/// (FileSystemAnswer) when the directory can no longer be read. Scans of one directory must not
/// run at once: they share its read position.
HRESULT ScanDirectory(int directory, EntryKind kind, EntryNames* names);

/// The same for the directory at host path `folder`, opened for this scan only.
HRESULT ScanDirectory(const std::string& folder, EntryKind kind, EntryNames* names);

}  // namespace platform_posix
