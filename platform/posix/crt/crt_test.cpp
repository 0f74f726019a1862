// The C runtime's arguments as wide text.
#include "platform/crt.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Arguments, ArriveAsWideTextBeforeMainRuns) {
  ASSERT_GE(__argc, 1);
  ASSERT_NE(__wargv, nullptr);
  EXPECT_NE(std::wstring(__wargv[0]).find(L"unit_tests"), std::wstring::npos);
  EXPECT_EQ(__wargv[__argc], nullptr);
}

}  // namespace
