// The user's home directory on this host.
#pragma once

#include "platform/posix/common/layer_only.h"

#include <optional>
#include <string>

namespace platform_posix {

/// HOME when it is set and not empty (empty when that value is not absolute: a value that is
/// set but unusable is not replaced); when HOME is unset or empty, the home directory the
/// account database gives for this process's user (empty when it has none that is absolute).
std::optional<std::string> HomeDirectory();

}  // namespace platform_posix
