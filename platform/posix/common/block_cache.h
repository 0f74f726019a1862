// Memory for the layer's small objects that come and go by the thousand.
#pragma once

#include "platform/posix/common/layer_only.h"

#include <cstddef>

namespace platform_posix {

/// A block of at least `bytes` bytes, aligned as ::operator new aligns. A listing makes and
/// drops an item and a string handle for every line, all on one thread: each thread keeps the
/// last few small blocks it freed, by size class, and hands one back here before asking the
/// heap. Throws std::bad_alloc as ::operator new does.
void* AllocateBlock(std::size_t bytes);

/// Frees a block from AllocateBlock(`bytes`), on any thread: kept by this thread for its next
/// block of that size class while it has room, else given back to the heap.
void FreeBlock(void* block, std::size_t bytes) noexcept;

}  // namespace platform_posix
