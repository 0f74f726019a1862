// What a path given to a folder lookup names on this host.
#pragma once

#include "platform/posix/common/layer_only.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/base_types.h"

namespace platform_posix {

/// The normalised text of `path` as a folder lookup reads it: "/" and "\" both separate, except
/// in a path the layer found on the host itself (IsFoundPath), where "\" is a byte of a name.
/// Empty for a path the lookup refuses (empty, relative, a drive letter, a zero unit).
std::optional<std::wstring> NormaliseLookupPath(std::wstring_view path);

/// The host bytes a folder lookup of `path` opens, into `*host`; E_INVALIDARG for a path it
/// refuses, or one holding text no host name can carry.
HRESULT HostPathForLookup(std::wstring_view path, std::string* host);

}  // namespace platform_posix
