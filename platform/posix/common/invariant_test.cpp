// Slips that would silently corrupt counts or lifetimes stop the process where they happen.
#include "platform/invariant.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/com_ptr.h"
#include "platform/posix/common/live_objects.h"
#include "platform/posix/common/live_object.h"
#include "platform/posix/common/runtime_object.h"
#include "platform/posix/common/worker.h"

namespace {

struct IThing : IUnknown {
  static constexpr IID iid{0x5eedc0de, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
};
class Thing final : public platform_posix::RuntimeObject<IThing> {};

TEST(InvariantDeathTest, FillingAHolderThatStillHoldsAReferenceStops) {
  ComPtr<IThing> held;
  held.Attach(new Thing());
  // GetAddressOf on a holder that still holds an object trips the ptr_ == nullptr check in
  // com_ptr.h. After Reset, the same call returns an address.
  EXPECT_DEATH(held.GetAddressOf(), "invariant broken at .*com_ptr.h:[0-9]+: ptr_ == nullptr");
  held.Reset();  // the way to refill a holder: empty it first
  EXPECT_NE(held.GetAddressOf(), nullptr);
}

TEST(InvariantDeathTest, CountingAnObjectGoneThatWasNeverBornStops) {
  EXPECT_DEATH(
      {
        for (std::size_t i = LiveObjectCount(); i > 0; --i) platform_posix::CountObjectGone();
        platform_posix::CountObjectGone();
      },
      "invariant broken at .*live_objects.cpp:[0-9]+: before > 0");
}

TEST(InvariantDeathTest, TheWorkerAskedToStopFromItsOwnThreadStops) {
  EXPECT_DEATH(
      {
        platform_posix::PostToWorker([] { platform_posix::StopWorker(); });
        std::this_thread::sleep_for(std::chrono::seconds(30));
      },
      "invariant broken at .*worker.cpp:[0-9]+: .*get_id");
}

}  // namespace
