// The layer's count of its own live objects, so that a run can be shown to leave none behind.
#pragma once

#include <cstddef>

/// Live objects of the layer: operations, folders, files, views, string handles, events,
/// handlers it holds, and allocations handed out for a platform deallocator.
std::size_t LiveObjectCount();
