// The latch over kernel events whose close the platform refuses (tests/doubles/unclosable_events.cpp,
// linked in place of the layer's events, beside the layer's real platform exception).
#include "storage/completion_latch.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(CompletionLatchDeathTest, AFailedCloseEndsTheProcessWithTheReport) {
  EXPECT_EXIT({ CompletionLatch latch; }, testing::ExitedWithCode(1),
              "non-continuable platform exception 0x80070006");
}

TEST(CompletionLatchDeathTest, AnExplicitCloseThatFailsEndsTheProcessToo) {
  EXPECT_EXIT(
      {
        CompletionLatch latch;
        latch.Set();
        latch.Wait();
        latch.Close();
        std::exit(0);  // not reached
      },
      testing::ExitedWithCode(1), "non-continuable platform exception 0x80070006");
}

}  // namespace
