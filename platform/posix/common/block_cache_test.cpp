#include "platform/posix/common/block_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

using platform_posix::AllocateBlock;
using platform_posix::FreeBlock;

// A line of a listing makes and frees blocks of the same few sizes: each is kept by the thread
// (the heap does not have it to give) and comes back for the next block of its size class.
TEST(BlockCache, AFreedBlockServesTheNextOfItsSizeClassOnThatThread) {
  void* item = AllocateBlock(48);
  void* text = AllocateBlock(120);
  std::memset(item, 0xAB, 48);
  std::memset(text, 0xCD, 120);
  FreeBlock(text, 120);
  FreeBlock(item, 48);
  void* from_heap = ::operator new(64);
  EXPECT_NE(from_heap, item);
  void* other_class = AllocateBlock(200);
  EXPECT_NE(other_class, text);
  EXPECT_EQ(AllocateBlock(40), item);   // 40 and 48 bytes share a class
  EXPECT_EQ(AllocateBlock(128), text);  // the whole class fits every block of it
  std::memset(text, 0, 128);
  ::operator delete(from_heap);
  FreeBlock(other_class, 200);
  FreeBlock(item, 40);
  FreeBlock(text, 128);
}

// Blocks freed on another thread than the one that made them, more than a thread keeps, large
// ones, and those a thread keeps when it ends all go back to the heap: a leak checker sees none.
TEST(BlockCache, EveryBlockGoesBackToTheHeapWhateverThreadFreesIt) {
  const std::size_t sizes[] = {16, 64, 65, 500, 1024, 1025, 4096, 16, 16, 16, 16, 16};
  std::vector<void*> blocks;
  for (std::size_t bytes : sizes) blocks.push_back(AllocateBlock(bytes));
  std::thread([&] {
    for (std::size_t i = 0; i < blocks.size(); ++i) FreeBlock(blocks[i], sizes[i]);
    FreeBlock(AllocateBlock(300), 300);
  }).join();
  FreeBlock(nullptr, 16);
}

#if defined(__SANITIZE_ADDRESS__)
// A block kept for reuse is still freed memory: the address checker reports a use of it.
TEST(BlockCacheDeathTest, AKeptBlockUsedAfterItWasFreedIsReported) {
  EXPECT_DEATH(
      {
        auto* block = static_cast<volatile char*>(AllocateBlock(48));
        FreeBlock(const_cast<char*>(block), 48);
        block[0] = 'x';
      },
      "use-after-poison");
}
#endif

}  // namespace
