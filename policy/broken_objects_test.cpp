/*
 * Checks that each rule gets back its own objects, whole and in the order added, with their right
 * and why, and that a rule never added gets nothing.
 */
#include "policy/broken_objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each rule's objects come back whole (any bytes) and in order, with their right and why, the
// other rules' left out.
TEST(BrokenObjects, GivesBackEachRulesObjectsInOrder) {
  constexpr int kObjects = 30000;
  BrokenObjects kept;
  for (int i = 0; i < kObjects; ++i) {
    // Object i ends in i % 7 bytes of 0xff, so lengths differ and the bytes are not ASCII.
    const std::string object = "/tree/folder/" + std::to_string(i) + std::string(i % 7, '\xff');  // any bytes
    // Rule 0 gets every third object and rule 2 the rest; rule 1 gets none.
    kept.Add(i % 3 == 0 ? 0 : 2, object, i % 2 ? Right::kWrite : Right::kRead,
             i % 5 ? L"it could be written" : L"unknown: EIO");
  }
  for (const std::size_t rule : {std::size_t{0}, std::size_t{2}}) {
    std::vector<std::string> objects;
    kept.ForEach(rule, [&](std::string_view object, Right right, std::wstring_view why) {
      objects.emplace_back(object);
      // The prefix "/tree/folder/" is 13 bytes, so the number starts at 13; stoi stops at the
      // first 0xff.
      const int i = std::stoi(std::string(object.substr(13)));
      EXPECT_EQ(right, i % 2 ? Right::kWrite : Right::kRead);
      EXPECT_EQ(why, i % 5 ? L"it could be written" : L"unknown: EIO");
    });
    std::vector<std::string> wanted;
    for (int i = 0; i < kObjects; ++i) {
      if ((i % 3 == 0) == (rule == 0)) wanted.push_back("/tree/folder/" + std::to_string(i) + std::string(i % 7, '\xff'));
    }
    EXPECT_EQ(objects, wanted);
  }
  kept.ForEach(1, [](std::string_view, Right, std::wstring_view) { ADD_FAILURE() << "rule 1 broke nowhere"; });
}

}  // namespace
