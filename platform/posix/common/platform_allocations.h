// Blocks that the layer hands out for a particular platform deallocator.
#pragma once

#include "platform/posix/common/layer_only.h"

#include <cstddef>
#include <string_view>

namespace platform_posix {

/// The deallocator a block belongs to.
enum class Deallocator { FreeSid, LocalFree, CoTaskMemFree };

/// A zeroed block of `bytes` that only `owner` may release. Throws std::bad_alloc when memory is
/// exhausted.
void* AllocateFor(Deallocator owner, std::size_t bytes);

/// A copy of `text` and a terminating zero in a block that only `owner` may release. Throws
/// std::bad_alloc when memory is exhausted.
wchar_t* CopyTextFor(Deallocator owner, std::wstring_view text);

/// Releases `block` through `owner`. A block that is not live, or belongs to another
/// deallocator, is a caller's fault the layer cannot survive: it reports and aborts.
void ReleaseFrom(Deallocator owner, void* block);

}  // namespace platform_posix
