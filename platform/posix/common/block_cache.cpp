#include "platform/posix/common/block_cache.h"

#include <sanitizer/asan_interface.h>

#include <new>

namespace platform_posix {
namespace {

constexpr std::size_t kClassBytes = 64;    // blocks are made in multiples of this
constexpr std::size_t kLargestKept = 1024;  // larger blocks go straight to the heap
constexpr std::size_t kKeptPerThread = 4;

struct Kept {
  void* block;
  std::size_t size_class;  // 0: the slot is empty
};

// A kept block is freed memory to the address checker, which reports any use of it before it is
// handed out again (in other builds these marks are nothing).
void MarkKept(const Kept& slot) { ASAN_POISON_MEMORY_REGION(slot.block, slot.size_class * kClassBytes); }
void MarkHandedOut(const Kept& slot) { ASAN_UNPOISON_MEMORY_REGION(slot.block, slot.size_class * kClassBytes); }

// Trivially destructible, so still there while the thread's other thread_local objects are
// destroyed: objects freed then go to the heap, once the blocks below are.
thread_local Kept kept[kKeptPerThread];
thread_local bool thread_ending = false;
thread_local bool release_arranged = false;

// Gives this thread's kept blocks back to the heap when the thread ends.
struct KeptBlocksRelease {
  ~KeptBlocksRelease() {
    thread_ending = true;
    for (Kept& slot : kept) {
      if (slot.size_class != 0) {
        MarkHandedOut(slot);
        ::operator delete(slot.block);
      }
      slot = {};
    }
  }
};
thread_local KeptBlocksRelease kept_blocks_release;

std::size_t SizeClass(std::size_t bytes) { return (bytes + kClassBytes - 1) / kClassBytes; }

}  // namespace

void* AllocateBlock(std::size_t bytes) {
  if (bytes > kLargestKept) return ::operator new(bytes);
  const std::size_t size_class = SizeClass(bytes);
  for (Kept& slot : kept) {
    if (slot.size_class == size_class) {
      MarkHandedOut(slot);
      slot.size_class = 0;
      return slot.block;
    }
  }
  return ::operator new(size_class * kClassBytes);
}

void FreeBlock(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (bytes <= kLargestKept && !thread_ending) {
    for (Kept& slot : kept) {
      if (slot.size_class == 0) {
        if (!release_arranged) {  // made on first use, the thread's release then runs when it ends
          static_cast<void>(&kept_blocks_release);
          release_arranged = true;
        }
        slot = {block, SizeClass(bytes)};
        MarkKept(slot);
        return;
      }
    }
  }
  ::operator delete(block);
}

}  // namespace platform_posix
