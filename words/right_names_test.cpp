/*
 * Checks that each right's name reads back to the same right, in bytes and in wide text. Checks
 * that ParseRight refuses near misses, other cases, blanks and lists. Checks that kRights holds
 * the three rights in order.
 */
#include "words/right_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each right's one spelling, as the documentation gives it.
const struct {
  Right right;
  std::string name;
} kNamed[] = {{Right::kRead, "read"}, {Right::kList, "list"}, {Right::kWrite, "write"}};

TEST(RightNames, NameEachRightInBothFormsAndReadItBack) {
  for (const auto& row : kNamed) {
    const std::wstring wide(row.name.begin(), row.name.end());
    EXPECT_EQ(RightName(row.right), row.name);
    EXPECT_EQ(WideRightName(row.right), wide);
    EXPECT_EQ(ParseRight(std::string_view(row.name)), row.right) << row.name;
  }
}

TEST(RightNames, NameNoRightInAnyOtherText) {
  for (const std::string text : {"", "rea", "reads", "Read", "WRITE", " list", "list ", "read,list", "x"}) {
    EXPECT_EQ(ParseRight(std::string_view(text)), std::nullopt) << text;
  }
  // A string_view of length 5 keeps the trailing zero byte, so it must not match "read".
  EXPECT_EQ(ParseRight(std::string_view("read\0", 5)), std::nullopt);
}

TEST(RightNames, ListEveryRightOnceInOrder) {
  ASSERT_EQ(kRights.size(), std::size(kNamed));
  for (std::size_t i = 0; i < kRights.size(); ++i) EXPECT_EQ(kRights[i], kNamed[i].right);
}

}  // namespace
