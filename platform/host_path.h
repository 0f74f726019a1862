// What a folder path given to the storage services means on this host.
#pragma once

#include <optional>
#include <string>
#include <string_view>

/// The lexically normalised form of an absolute path: "/" and "\" both separate, separators
/// collapse, "." segments go, ".." removes the segment before it (and stays at the root), no
/// trailing separator except on "/". Empty for an empty, relative or drive-letter path, or one
/// holding a zero unit.
std::optional<std::wstring> NormaliseAbsolutePath(std::wstring_view path);

/// `folder` and `name` joined by one "/" ("/" + name for the root). Both in host bytes.
std::string JoinHostPath(std::string_view folder, std::string_view name);
