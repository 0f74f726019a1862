// Reading one directory's direct entries without opening any of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base_types.h"

namespace platform_posix {

/// The names of a directory's entries of one kind, sorted by their bytes, kept compactly: every
/// name in one buffer, each followed by a zero byte.
class EntryNames {
 public:
  std::size_t size() const { return starts_.size(); }
  std::string_view operator[](std::size_t i) const { return std::string_view(bytes_.data() + starts_[i]); }

 private:
  friend HRESULT ScanDirectory(const std::string&, bool, EntryNames*);
  std::string bytes_;
  std::vector<std::size_t> starts_;
};

/// Reads the directory at host path `folder` into `*names`: its subfolders when `folders` is
/// true (entries that are directories after following links), its files otherwise (every other
/// entry, broken links included). "." and ".." are left out. A failure code from the errno table
/// when the directory cannot be opened or read.
HRESULT ScanDirectory(const std::string& folder, bool folders, EntryNames* names);

}  // namespace platform_posix
