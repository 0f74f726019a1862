#include "access/walked_entries.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace engine {

void WalkedEntries::Add(const char* name, unsigned char type) {
  const std::size_t start = bytes_.size();
  if (start > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  bytes_.push_back(static_cast<char>(type));
  bytes_.append(name, std::strlen(name) + 1);
  at_.push_back(static_cast<std::uint32_t>(start));
}

void WalkedEntries::Sort() {
  const char* names = bytes_.data() + 1;
  // strcmp orders by unsigned bytes, and no name holds a zero byte.
  std::sort(at_.begin(), at_.end(),
            [names](std::uint32_t a, std::uint32_t b) { return std::strcmp(names + a, names + b) < 0; });
}

}  // namespace engine
