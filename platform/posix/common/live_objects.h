// The layer's count of its own live objects, so that a test can show a run leaves none behind.
// The program never asks for it.
#pragma once

#include "platform/posix/common/layer_only.h"

#include <cstddef>

/// Live objects of the layer: operations, folders, files, views, string handles, events,
/// handlers it holds, and allocations handed out for a platform deallocator.
std::size_t LiveObjectCount();
