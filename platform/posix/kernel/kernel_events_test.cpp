/*
 * Exercises the event functions, handle checks, per-thread last error, HRESULT_FROM_WIN32 and the
 * fatal end of RaiseException, using LiveObjectCount to see that an event's object lives exactly
 * from CreateEventExW to CloseHandle.
 */
#include "platform/kernel.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/posix/common/live_objects.h"

namespace {

TEST(KernelEvents, ManualResetEventStartsUnsetAndStaysSet) {
  const std::size_t before = LiveObjectCount();
  HANDLE event = CreateEventExW(nullptr, nullptr, CREATE_EVENT_MANUAL_RESET, EVENT_ALL_ACCESS);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(LiveObjectCount(), before + 1);
  EXPECT_EQ(WaitForSingleObjectEx(event, 0, FALSE), WAIT_TIMEOUT);
  // The main thread may reach its INFINITE wait before or after the setter runs; either order must
  // end in WAIT_OBJECT_0.
  std::thread setter([event] { EXPECT_TRUE(SetEvent(event)); });
  EXPECT_EQ(WaitForSingleObjectEx(event, INFINITE, FALSE), WAIT_OBJECT_0);
  setter.join();
  EXPECT_EQ(WaitForSingleObjectEx(event, 0, FALSE), WAIT_OBJECT_0);  // still set
  EXPECT_TRUE(CloseHandle(event));
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST(KernelEvents, ClosedOrUnknownHandlesAreRefusedWithInvalidHandle) {
  HANDLE event = CreateEventExW(nullptr, nullptr, CREATE_EVENT_MANUAL_RESET, EVENT_ALL_ACCESS);
  ASSERT_TRUE(CloseHandle(event));
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(CloseHandle(event));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(SetEvent(event));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // 0x5 is no multiple of 4, so no event can ever hold that handle.
  EXPECT_EQ(WaitForSingleObjectEx(reinterpret_cast<HANDLE>(0x5), INFINITE, FALSE), WAIT_FAILED);
  // A new event never takes over a closed handle's value.
  HANDLE next = CreateEventExW(nullptr, nullptr, CREATE_EVENT_MANUAL_RESET, EVENT_ALL_ACCESS);
  EXPECT_NE(next, event);
  EXPECT_TRUE(CloseHandle(next));
}

TEST(KernelEvents, LastErrorBelongsToEachThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  std::thread([] { EXPECT_EQ(GetLastError(), ERROR_SUCCESS); }).join();
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(KernelEvents, HresultFromWin32KeepsZeroAndNegativeAndWrapsTheRest) {
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SUCCESS), S_OK);
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE), static_cast<HRESULT>(0x80070006u));
  // Codes above 0xFFFF keep only their low 16 bits under facility 7: 0x12345 becomes 0x80072345.
  EXPECT_EQ(HRESULT_FROM_WIN32(0x12345u), static_cast<HRESULT>(0x80072345u));
  // A value that is already a negative HRESULT passes through unchanged.
  EXPECT_EQ(HRESULT_FROM_WIN32(0x80004005u), E_FAIL);
}

TEST(KernelEventsDeathTest, RaisedExceptionEndsTheProcessWithOneLine) {
  // EndProcess writes the reason as one line to standard error and exits with status 1.
  EXPECT_EXIT(RaiseException(0x80070006u, EXCEPTION_NONCONTINUABLE, 0, nullptr), testing::ExitedWithCode(1),
              "unhandled non-continuable platform exception 0x80070006\n$");
}

}  // namespace
