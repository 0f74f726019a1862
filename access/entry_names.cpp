#include "access/entry_names.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace engine {
namespace {

// The first 8 bytes of a name as a number that orders as the bytes do, zero-padded.
std::uint64_t PrefixOf(const char* name, std::size_t length) {
  unsigned char bytes[8] = {};
  std::memcpy(bytes, name, length < 8 ? length : 8);
  std::uint64_t prefix = 0;
  for (unsigned char byte : bytes) prefix = prefix << 8 | byte;
  return prefix;
}

}  // namespace

void EntryNames::Add(const char* name, std::size_t length) {
  if (used_in_last_ + length + 1 > kChunkBytes) {
    if (chunks_.size() >= (std::size_t{1} << 16)) throw std::bad_alloc();  // past what 32 bits index
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunkBytes));
    used_in_last_ = 0;
  }
  char* at = chunks_.back().get() + used_in_last_;
  std::memcpy(at, name, length);
  at[length] = '\0';
  keys_.push_back(Key(static_cast<std::uint32_t>((chunks_.size() - 1) << 16 | used_in_last_)));
  used_in_last_ += length + 1;
}

// Sorts by the bytes of the names. The bytes every name shares are skipped: each key takes the
// next 8 bytes after them, so names with a long common prefix (long names, the three-byte letters
// of most scripts, numbered names) are mostly ordered by their keys alone, and a name is read
// again only where two keys tie.
void EntryNames::Sort() {
  if (keys_.size() < 2) return;
  const char* first = Pointer(keys_.front().location);
  std::size_t shared = std::strlen(first);
  for (const Key& key : keys_) {
    const char* name = Pointer(key.location);
    // It stops at the name's zero byte: a name may be shorter than `shared`, and the bytes past
    // its end may lie past the end of its chunk.
    if (std::strncmp(name, first, shared) == 0) continue;
    std::size_t same = 0;
    while (name[same] == first[same]) ++same;  // stops before `shared`, where they differ
    shared = same;
    if (shared == 0) break;
  }
  for (Key& key : keys_) {
    const char* rest = Pointer(key.location) + shared;
    key.prefix = PrefixOf(rest, strnlen(rest, 8));
  }
  const std::size_t tail = shared + 8;
  std::sort(keys_.begin(), keys_.end(), [this, tail](const Key& a, const Key& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if ((a.prefix & 0xFF) == 0) return false;  // both end within the key: the same name
    return std::strcmp(Pointer(a.location) + tail, Pointer(b.location) + tail) < 0;
  });
}

}  // namespace engine
