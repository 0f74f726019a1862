// The names of one kind of a directory's entries, kept compactly and sorted by their bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

/// Names kept in chunks that never move (so growing never holds old and new storage at once),
/// each followed by a zero byte, and indexed by 32-bit locations beside 8 bytes of the name (the
/// first ones that not all names share), which settle most comparisons of the sort without
/// reading the names themselves.
class EntryNames {
 public:
  EntryNames() = default;
  EntryNames(EntryNames&&) noexcept = default;
  EntryNames& operator=(EntryNames&&) noexcept = default;

  std::size_t size() const { return keys_.size(); }
  /// Name `i` in sort order (after Sort).
  std::string_view operator[](std::size_t i) const { return At(keys_[i].location); }

  /// Adds a name of `length` bytes (at most 255, as every host name is). Throws std::bad_alloc
  /// when memory, or the 4 GiB a listing can index, is exhausted.
  void Add(const char* name, std::size_t length);
  /// Sorts the names by their bytes, reading no name past its zero byte.
  void Sort();

 private:
  static constexpr std::size_t kChunkBytes = std::size_t{1} << 16;
  struct Key {
    explicit Key(std::uint32_t at) : prefix(0), location(at) {}
    std::uint64_t prefix;    // 8 bytes of the name after those all names share, big-endian, zero-padded
    std::uint32_t location;  // chunk index << 16 | offset in the chunk
  };
  const char* Pointer(std::uint32_t location) const {
    return chunks_[location >> 16].get() + (location & 0xFFFFu);
  }
  std::string_view At(std::uint32_t location) const { return std::string_view(Pointer(location)); }

  std::vector<std::unique_ptr<char[]>> chunks_;
  std::size_t used_in_last_ = kChunkBytes;  // bytes used in the last chunk
  std::vector<Key> keys_;
};

}  // namespace engine
