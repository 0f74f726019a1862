// The entries of one folder a scan walks, kept in one buffer for the time the folder is on the
// scan's current path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

/// Names of a folder's entries with their records' types, each name stored once in one buffer
/// (no string per name), and an index sorted by the names' bytes.
class WalkedEntries {
 public:
  /// Adds the zero-terminated `name` with its record's type (a d_type value). Throws
  /// std::bad_alloc when memory, or the 4 GiB one folder's names can take here, is exhausted.
  void Add(const char* name, unsigned char type);
  /// Sorts the entries by their names' bytes.
  void Sort();
  std::size_t size() const { return at_.size(); }
  /// Entry `i`'s name, zero-terminated; valid while this lives and is not moved.
  const char* Name(std::size_t i) const { return bytes_.data() + at_[i] + 1; }
  /// Entry `i`'s record type.
  unsigned char Type(std::size_t i) const { return static_cast<unsigned char>(bytes_[at_[i]]); }

 private:
  std::string bytes_;              // for each entry: its type, its name, a zero byte
  std::vector<std::uint32_t> at_;  // where each entry starts in bytes_
};

}  // namespace engine
