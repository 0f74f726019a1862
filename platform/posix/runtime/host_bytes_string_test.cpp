#include "platform/posix/runtime/host_bytes_string.h"

#include <gtest/gtest.h>

#include "platform/posix/common/host_bytes_note.h"
#include "platform/posix/common/host_text.h"
#include "platform/posix/common/live_objects.h"
#include "platform/posix/common/host_name_cases.h"

namespace platform_posix {
namespace {

std::wstring_view TextOf(HSTRING string) {
  UINT32 length = 0;
  const wchar_t* text = WindowsGetStringRawBuffer(string, &length);
  return {text, length};
}

// Every name of the table, under a plain folder and one whose own bytes are not UTF-8: the text
// is the prefix's units and the name decoded, and the bytes kept are what encoding that text
// gives back, as a file or a pipe gets it, which is what lets standard output write them.
TEST(HostBytesString, KeepsTheBytesItsTextEncodesBackTo) {
  for (const std::string& folder : {std::string("/tmp/listing/"), std::string("/tmp/\xFF\xE3\x83/")}) {
    const HostText prefix(folder);
    for (const HostNameCase& c : kHostNameCases) {
      HSTRING string = nullptr;
      const std::size_t before = LiveObjectCount();
      ASSERT_EQ(MakeHostBytesString(prefix, c.bytes, &string), S_OK) << c.what;
      EXPECT_EQ(LiveObjectCount(), before + 1) << c.what;
      const std::wstring_view text = TextOf(string);
      EXPECT_EQ(text, WideFromHostBytes(folder) + WideFromHostBytes(c.bytes)) << c.what;
      EXPECT_EQ(text.data()[text.size()], L'\0') << c.what;
      const std::optional<std::string_view> bytes = HostBytesOfText(text);
      ASSERT_TRUE(bytes.has_value()) << c.what;
      EXPECT_EQ(*bytes, folder + c.bytes) << c.what;
      EXPECT_EQ(HostBytesFromWide(text, Unencodable::kHostByteOrQuestionMark), *bytes) << c.what;
      WindowsDeleteString(string);
      EXPECT_EQ(LiveObjectCount(), before) << c.what;
    }
  }
}

TEST(HostBytesString, NothingAtAllIsTheNullHandle) {
  HSTRING string = reinterpret_cast<HSTRING>(1);
  EXPECT_EQ(MakeHostBytesString(HostText(""), "", &string), S_OK);
  EXPECT_EQ(string, nullptr);
  EXPECT_EQ(MakeHostBytesString(HostText(""), "x", nullptr), E_POINTER);
}

// Only the very text of the newest such string, whole and still live, has bytes: equal text
// elsewhere, a part of it, an older string's text, or a string made since in another way (even
// at the same place) has none, since its units may not be what those bytes decode to.
TEST(HostBytesString, OnlyTheNewestLiveStringsOwnTextHasBytes) {
  const HostText prefix("/tmp/");
  HSTRING older = nullptr, newest = nullptr;
  ASSERT_EQ(MakeHostBytesString(prefix, "older", &older), S_OK);
  ASSERT_EQ(MakeHostBytesString(prefix, "テスト", &newest), S_OK);
  const std::wstring_view text = TextOf(newest);
  EXPECT_EQ(HostBytesOfText(text), "/tmp/\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88");
  const std::wstring copy(text);
  EXPECT_FALSE(HostBytesOfText(copy).has_value());
  EXPECT_FALSE(HostBytesOfText(text.substr(0, text.size() - 1)).has_value());
  EXPECT_FALSE(HostBytesOfText(text.substr(1)).has_value());
  EXPECT_FALSE(HostBytesOfText(TextOf(older)).has_value());
  WindowsDeleteString(older);
  EXPECT_TRUE(HostBytesOfText(text).has_value());  // an older string going leaves the newest
  WindowsDeleteString(newest);
  // Its place alone, now free, is only compared, never read: what is there is no longer its note.
  EXPECT_FALSE(HostBytesOfText(text).has_value());
  // Plain strings of every size near its own, one of which the allocator is likely to place
  // where it was.
  for (UINT32 length = 1; length <= 64; ++length) {
    const std::wstring units(length, L'x');
    HSTRING plain = nullptr;
    ASSERT_EQ(WindowsCreateString(units.data(), length, &plain), S_OK);
    EXPECT_FALSE(HostBytesOfText(TextOf(plain)).has_value()) << length;
    WindowsDeleteString(plain);
  }
}

}  // namespace
}  // namespace platform_posix
