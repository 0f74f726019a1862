/*
 * Checks ReadEnvironmentText and ReadSystemDriveRoot against variables set through a
 * ScopedEnvironment fixture. The cases cover exact values, name case, ASCII-only folding, byte
 * round trips, copy independence and the appended backslash.
 */
#include "locations/environment_lookup.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/posix/common/host_text.h"
#include "tests/doubles/scoped_environment.h"

namespace {

using platform_posix::HostBytesFromWide;

// Sets variables for one test and puts them back afterwards.
class EnvironmentLookupTest : public testing::Test {
 protected:
  void Set(const char* name, const std::string& value) { environment_.Set(name, value); }
  ScopedEnvironment environment_;
};

TEST_F(EnvironmentLookupTest, ReturnsTheValueExactlyAsTheEnvironmentHoldsIt) {
  const std::string long_value(5000, 'x');
  Set("SP_PATH", "C:\\Windows");
  Set("SP_EMPTY", "");
  Set("SP_REFERENCE", "%SystemRoot%\\x");
  Set("SP_BLANKS", "  \"quoted\"  ");
  Set("SP_LONG", long_value);
  // The UTF-8 bytes are expected back as the wide text they encode.
  Set("SP_JAPANESE", "/tmp/\xE3\x83\x86\xE3\x83\xB3\xE3\x83\x97");
  const std::pair<const wchar_t*, std::wstring> cases[] = {
      {L"SP_PATH", L"C:\\Windows"},
      {L"SP_EMPTY", L""},
      {L"SP_UNSET_FOR_SURE", L""},
      {L"SP_REFERENCE", L"%SystemRoot%\\x"},
      {L"SP_BLANKS", L"  \"quoted\"  "},
      {L"SP_LONG", std::wstring(5000, L'x')},
      {L"sp_path", L"C:\\Windows"},  // letter case of the name does not matter
      {L"SP_JAPANESE", L"/tmp/テンプ"},
  };
  // Each failure is tagged with the variable name it looked up.
  for (const auto& [name, value] : cases) EXPECT_EQ(ReadEnvironmentText(name), value) << name;
}

TEST_F(EnvironmentLookupTest, FirstOfTwoNamesDifferingOnlyInCaseWins) {
  // The mixed-case name is set first, so both the lower-case and the exact upper-case lookup must
  // return its value.
  Set("SP_Twice", "first");
  Set("SP_TWICE", "second");
  EXPECT_EQ(ReadEnvironmentText(L"sp_twice"), L"first");
  EXPECT_EQ(ReadEnvironmentText(L"SP_TWICE"), L"first");
}

TEST_F(EnvironmentLookupTest, OnlyAsciiLettersFoldSoLookAlikeNamesNeverMatch) {
  // Each name holds one non-ASCII letter beside ASCII ones, so a match on the all-ASCII name would
  // show Unicode folding.
  Set("\xC5\xBFP_LOOKALIKE", "long s");        // U+017F folds to "S" under Unicode rules
  Set("SP_LOOKAL\xC4\xB1KE", "dotless i");     // U+0131 folds to "I" under Unicode rules
  Set("SP_K\xE2\x84\xAA", "kelvin sign");     // U+212A folds to "k" under Unicode rules
  EXPECT_EQ(ReadEnvironmentText(L"SP_LOOKALIKE"), L"");
  EXPECT_EQ(ReadEnvironmentText(L"sp_lookalike"), L"");
  // "K" is asked for where the Kelvin sign was set, which must not match.
  EXPECT_EQ(ReadEnvironmentText(L"SP_KK"), L"");
  EXPECT_EQ(ReadEnvironmentText(L"\x017FP_LOOKALIKE"), L"long s");  // the exact name still matches
}

TEST_F(EnvironmentLookupTest, BytesThatAreNotUtf8RoundTripExactly) {
  // The bytes mix 0xFF and 0xFE with 0xC3 cut short by "(", none of them valid UTF-8.
  const std::string bytes = "/tmp/\xFF\xFE-\xC3(";
  Set("SP_BYTES", bytes);
  // Compares through the optional HostBytesFromWide returns, so a failed conversion also fails the
  // check.
  EXPECT_EQ(HostBytesFromWide(ReadEnvironmentText(L"SP_BYTES")), bytes);
}

TEST_F(EnvironmentLookupTest, CopiesAreIndependent) {
  Set("SP_COPY", "value");
  std::wstring first = ReadEnvironmentText(L"SP_COPY");
  // Editing the returned string must leave both later lookups and the process environment
  // unchanged.
  first[0] = L'V';
  EXPECT_EQ(ReadEnvironmentText(L"SP_COPY"), L"value");
  // Reads the variable straight from the environment as well, not only through the function under
  // test.
  EXPECT_STREQ(std::getenv("SP_COPY"), "value");
}

TEST_F(EnvironmentLookupTest, SystemDriveRootAppendsOneBackslashToWhateverIsThere) {
  const std::pair<std::optional<std::string>, std::wstring> cases[] = {
      {"C:", L"C:\\"}, {"C:\\", L"C:\\\\"}, {"", L"\\"}, {std::nullopt, L"\\"}};
  for (const auto& [value, root] : cases) {
    if (value) {
      environment_.Set("SystemDrive", *value);
    } else {
      // The unset case removes the variable instead of setting it empty.
      environment_.Unset("SystemDrive");
    }
    EXPECT_EQ(ReadSystemDriveRoot(), root) << value.value_or("(unset)");
  }
}

}  // namespace
