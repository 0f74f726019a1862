// SHA-256, for deriving identifiers from names.
#pragma once

#include "platform/posix/common/layer_only.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace platform_posix {

/// The SHA-256 digest of `data`.
std::array<std::uint8_t, 32> Sha256(std::string_view data);

}  // namespace platform_posix
