// What a folder path given to the storage services means on this host.
#pragma once

#include "platform/posix/common/layer_only.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform_posix {

/// Which characters separate the parts of a path.
enum class PathSeparators {
  kSlashOrBackslash,  // a path given to the storage services, as Windows reads it
  kSlashOnly,         // a path the host itself gave, where "\" is an ordinary byte of a name
};

/// The lexically normalised form of an absolute path: separators collapse, "." segments go,
/// ".." removes the segment before it (and stays at the root), no trailing separator except on
/// "/"; the result separates with "/" only. Empty for an empty, relative or drive-letter path, or
/// one holding a zero unit.
std::optional<std::wstring> NormaliseAbsolutePath(std::wstring_view path,
                                                  PathSeparators separators = PathSeparators::kSlashOrBackslash);

/// `folder` and `name` joined by one "/" ("/" + name for the root). Both in host bytes.
std::string JoinHostPath(std::string_view folder, std::string_view name);

}  // namespace platform_posix
