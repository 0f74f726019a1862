#include "report/broken_objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Far more than the buffer holds, so that most go through the temporary file and back: each rule's
// objects come back whole and in order, the others' left out.
TEST(BrokenObjects, GivesBackEachRulesObjectsInOrderPastItsBuffer) {
  constexpr int kObjects = 30000;  // about 3 MiB of records
  BrokenObjects kept;
  for (int i = 0; i < kObjects; ++i) {
    const std::string object = "/tree/folder/" + std::to_string(i) + std::string(i % 7, '\xff');  // any bytes
    kept.Add(i % 3 == 0 ? 0 : 2, object, i % 2 ? Right::kWrite : Right::kRead, L"it could be written");
  }
  for (const std::size_t rule : {std::size_t{0}, std::size_t{2}}) {
    std::vector<std::string> objects;
    kept.ForEach(rule, [&](std::string_view object, Right right, std::wstring_view why) {
      objects.emplace_back(object);
      const int i = std::stoi(std::string(object.substr(13)));
      EXPECT_EQ(right, i % 2 ? Right::kWrite : Right::kRead);
      EXPECT_EQ(why, L"it could be written");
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
