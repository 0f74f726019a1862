// Path texts the layer found on the host itself and handed out to the program.
#pragma once

#include "platform/posix/common/layer_only.h"

#include <string>
#include <string_view>

namespace platform_posix {

/// Remembers `path`, a host path the layer found and handed out as text, so that a later lookup
/// of exactly that text opens the same host bytes: a "\" in it is part of a name there, not a
/// separator. Thread-safe; kept for the life of the process.
void RememberFoundPath(std::wstring path);

/// True when `path` is exactly a text remembered by RememberFoundPath.
bool IsFoundPath(std::wstring_view path);

}  // namespace platform_posix
