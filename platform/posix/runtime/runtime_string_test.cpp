/*
 * Tests the string handles: references that sit over the caller's text with no allocation, owned
 * copies counted as live objects until deleted, the null handle standing for empty text, and
 * preallocated buffers promoted in place once their terminator has been checked.
 */
#include "platform/runtime_string.h"

#include <gtest/gtest.h>

#include "platform/posix/common/live_objects.h"

namespace {

TEST(RuntimeString, ReferenceMakesNoCopyAndNeedsNoRelease) {
  static const wchar_t text[] = L"Windows.Storage.StorageFolder";
  HSTRING_HEADER header;
  HSTRING string = nullptr;
  const std::size_t before = LiveObjectCount();
  ASSERT_EQ(WindowsCreateStringReference(text, 29, &header, &string), S_OK);
  UINT32 length = 0;
  EXPECT_EQ(WindowsGetStringRawBuffer(string, &length), text);
  EXPECT_EQ(length, 29u);
  // A reference's handle is built inside the caller's header, so nothing is allocated, and
  // deleting it does nothing and still gives S_OK.
  EXPECT_EQ(LiveObjectCount(), before);
  EXPECT_EQ(WindowsDeleteString(string), S_OK);
}

TEST(RuntimeString, ReferenceRequiresTheTerminatorAtItsLength) {
  HSTRING_HEADER header;
  HSTRING string = nullptr;
  // With length 2 the unit at index 2 is 'c', not a terminator, so the call is refused after the
  // output has already been set to null.
  EXPECT_EQ(WindowsCreateStringReference(L"abc", 2, &header, &string), E_INVALIDARG);
  EXPECT_EQ(string, nullptr);
}

TEST(RuntimeString, CreateCopiesAndIsCountedUntilDeleted) {
  wchar_t text[] = L"/tmp/x";
  HSTRING string = nullptr;
  const std::size_t before = LiveObjectCount();
  ASSERT_EQ(WindowsCreateString(text, 6, &string), S_OK);
  // Changing the source after creation shows that the handle holds its own copy.
  text[1] = L'X';
  EXPECT_STREQ(WindowsGetStringRawBuffer(string, nullptr), L"/tmp/x");
  EXPECT_EQ(LiveObjectCount(), before + 1);
  WindowsDeleteString(string);
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST(RuntimeString, EmptyAndNullStringsGiveAZeroUnitNeverNull) {
  // A non-null sentinel shows that the output is overwritten with null rather than merely left
  // alone.
  HSTRING string = reinterpret_cast<HSTRING>(1);
  ASSERT_EQ(WindowsCreateString(L"", 0, &string), S_OK);
  EXPECT_EQ(string, nullptr);
  UINT32 length = 7;
  PCWSTR buffer = WindowsGetStringRawBuffer(nullptr, &length);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer[0], L'\0');
  EXPECT_EQ(length, 0u);
  // A nonzero length with a null source is refused; at length 0 the source is never read, which is
  // why the empty case above succeeds.
  EXPECT_EQ(WindowsCreateString(nullptr, 3, &string), E_POINTER);
}

TEST(RuntimeString, ABufferWrittenInPlaceBecomesTheHandle) {
  const std::size_t before = LiveObjectCount();
  PWSTR text = nullptr;
  HSTRING_BUFFER buffer = nullptr;
  ASSERT_EQ(WindowsPreallocateStringBuffer(3, &text, &buffer), S_OK);
  EXPECT_EQ(text[3], L'\0');
  text[0] = L'a', text[1] = L'b', text[2] = L'c';
  HSTRING string = nullptr;
  ASSERT_EQ(WindowsPromoteStringBuffer(buffer, &string), S_OK);
  UINT32 length = 0;
  EXPECT_EQ(WindowsGetStringRawBuffer(string, &length), text);  // not copied
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(LiveObjectCount(), before + 1);
  WindowsDeleteString(string);
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST(RuntimeString, ABufferWhoseTerminatorWasOverwrittenIsRefusedAndReleased) {
  const std::size_t before = LiveObjectCount();
  PWSTR text = nullptr;
  HSTRING_BUFFER buffer = nullptr;
  ASSERT_EQ(WindowsPreallocateStringBuffer(2, &text, &buffer), S_OK);
  // Writing index 2 overwrites the terminator slot of a two-unit buffer, so promotion finds no
  // terminator, frees the block and returns E_INVALIDARG.
  text[0] = L'a', text[1] = L'b', text[2] = L'c';
  HSTRING string = reinterpret_cast<HSTRING>(1);
  EXPECT_EQ(WindowsPromoteStringBuffer(buffer, &string), E_INVALIDARG);
  EXPECT_EQ(string, nullptr);
  EXPECT_EQ(LiveObjectCount(), before);  // nothing is left to release
}

}  // namespace
