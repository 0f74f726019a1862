/*
 * Hands out zeroed blocks tagged with the deallocator that must release them, recording each in a
 * mutex-guarded ledger keyed by address. Release checks address and tag, drops the entry and frees
 * the block. Each block between the two counts as one live object.
 */
#include "platform/posix/common/platform_allocations.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/posix/common/live_object.h"

namespace platform_posix {
namespace {

struct Ledger {
  std::mutex mutex;
  std::unordered_map<void*, Deallocator> live;
};

Ledger& TheLedger() {
  static Ledger ledger;
  return ledger;
}

const char* NameOf(Deallocator d) {
  switch (d) {
    case Deallocator::FreeSid: return "FreeSid";
    case Deallocator::LocalFree: return "LocalFree";
    case Deallocator::CoTaskMemFree: return "CoTaskMemFree";
  }
  return "?";
}

}  // namespace

void* AllocateFor(Deallocator owner, std::size_t bytes) {
  // A zero-byte request still asks for one byte, so that a null result always means exhaustion.
  void* block = std::calloc(1, bytes == 0 ? 1 : bytes);
  if (!block) throw std::bad_alloc();
  Ledger& ledger = TheLedger();
  try {
    std::lock_guard lock(ledger.mutex);
    ledger.live.emplace(block, owner);
  } catch (...) {
    std::free(block);
    throw;
  }
  CountObjectBorn();
  return block;
}

wchar_t* CopyTextFor(Deallocator owner, std::wstring_view text) {
  // One extra unit holds the terminating zero: a 3-unit text takes 4 wchar_t.
  auto* block = static_cast<wchar_t*>(AllocateFor(owner, (text.size() + 1) * sizeof(wchar_t)));
  std::wmemcpy(block, text.data(), text.size());
  block[text.size()] = L'\0';
  return block;
}

void ReleaseFrom(Deallocator owner, void* block) {
  Ledger& ledger = TheLedger();
  {
    std::lock_guard lock(ledger.mutex);
    auto it = ledger.live.find(block);
    if (it != ledger.live.end() && it->second == owner) {
      ledger.live.erase(it);
    } else {
      std::fprintf(stderr, "%s(%p): %s\n", NameOf(owner), block,
                   it == ledger.live.end() ? "not a live block of the platform (freed twice?)"
                                           : "block belongs to another deallocator");
      std::abort();
    }
  }
  // Freed after the lock is dropped, since the block's ledger entry is already gone.
  std::free(block);
  CountObjectGone();
}

}  // namespace platform_posix
