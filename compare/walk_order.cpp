/*
 * Answers from path text alone whether a path lies exactly depth names under a top, and orders
 * paths as a depth-first walk visits them.
 */
#include "compare/walk_order.h"

#include <algorithm>

bool IsUnderTop(std::string_view path, std::size_t depth, std::string_view top) {
  if (!path.starts_with(top)) return false;
  std::string_view rest = path.substr(top.size());
  if (depth == 0) return rest.empty();
  // A top ending in "/" already supplies the separator: top "/" and path "/bin" leave "bin", one
  // name.
  if (top.empty() || top.back() != '/') {
    if (!rest.starts_with('/')) return false;
    rest.remove_prefix(1);
  }
  std::size_t names = 0;
  for (;;) {
    const std::size_t end = std::min(rest.find('/'), rest.size());
    if (end == 0) return false;  // an empty name: "//" or a trailing "/"
    ++names;
    if (end == rest.size()) break;
    rest.remove_prefix(end + 1);
  }
  return names == depth;
}

bool WalksBefore(std::string_view a, std::string_view b) {
  // "/" ranks 0 and every other byte its unsigned value plus one, so "t/a/x" precedes "t/a-b".
  const auto rank = [](char c) { return c == '/' ? 0u : static_cast<unsigned char>(c) + 1u; };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return rank(x) < rank(y); });
}
