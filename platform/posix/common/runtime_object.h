// The base of every object the layer hands out: identity and counting from the one base, and
// membership in the live-object count.
#pragma once

#include "platform/posix/common/layer_only.h"

#include <cstddef>

#include "platform/implements.h"
#include "platform/posix/common/block_cache.h"
#include "platform/posix/common/live_object.h"

namespace platform_posix {

/// Implements `Interfaces...` (see Implements) and counts the object as live from its
/// construction to its destruction. Its memory comes from the block cache.
template <class... Interfaces>
class RuntimeObject : public Implements<Interfaces...> {
 public:
  static void* operator new(std::size_t bytes) { return AllocateBlock(bytes); }
  static void operator delete(void* block, std::size_t bytes) noexcept { FreeBlock(block, bytes); }

 protected:
  RuntimeObject() = default;
  ~RuntimeObject() override = default;

 private:
  LiveObject live_;
};

}  // namespace platform_posix
