#include "compare/walk_order.h"

#include <gtest/gtest.h>

namespace {

// An object belongs to the scan of a path given when it is that path and exactly its depth in
// names below it, as the scan joins them.
TEST(IsUnderTop, TakesThePathGivenAndExactlyDepthNamesBelowIt) {
  const struct {
    const char* path;
    std::size_t depth;
    const char* top;
    bool under;
  } cases[] = {
      {"d", 0, "d", true},
      {"d/f", 1, "d", true},
      {"d/f/g", 2, "d", true},
      {"d/f/g", 1, "d", false},  // deeper than it says: under "d/f"
      {"d/f", 0, "d", false},
      {"dx/f", 1, "d", false},   // a name that only starts like the top
      {"dx", 0, "d", false},
      {"/bin", 1, "/", true},    // no "/" added after a top ending with one
      {"d/f", 1, "d/", true},
      {"d//f", 1, "d", false},   // an empty name
      {"d/f/", 1, "d", false},
      {"", 0, "", true},         // "" is tried, and is not reached
      {"a/../b/x", 1, "a/../b", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " at " + std::to_string(c.depth) + " under " + c.top);
    EXPECT_EQ(IsUnderTop(c.path, c.depth, c.top), c.under);
  }
}

// The walk: a folder before its contents, its contents before the next name, names by their
// bytes, unsigned.
TEST(WalksBefore, OrdersAsTheScanWalks) {
  const struct {
    const char* a;
    const char* b;
  } ordered[] = {
      {"t", "t/a"},
      {"t/a/x", "t/a-b"},  // "-" is below "/" as a byte, not in the walk
      {"t/a/x", "t/a.b"},
      {"t/a/z", "t/b"},
      {"t/B", "t/a"},
      {"t/z", "t/\xc3\xa9"},  // a byte over 0x7F after every ASCII one
  };
  for (const auto& c : ordered) {
    SCOPED_TRACE(std::string(c.a) + " before " + c.b);
    EXPECT_TRUE(WalksBefore(c.a, c.b));
    EXPECT_FALSE(WalksBefore(c.b, c.a));
  }
  EXPECT_FALSE(WalksBefore("t/a", "t/a"));
}

}  // namespace
