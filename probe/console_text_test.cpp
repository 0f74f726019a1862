/*
 * Tests ConsoleSafeText under the C.UTF-8 locale. Each input's expected terminal form and file
 * form are compared with the result for both settings of `terminal`.
 */
#include "probe/console_text.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

class ConsoleSafeTextTest : public testing::Test {
 protected:
  // The expected results depend on the locale's encoding, so SetUp fails the test if C.UTF-8
  // cannot be set. TearDown restores "C" so that later tests start from the default.
  void SetUp() override { ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr); }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(ConsoleSafeTextTest, KeepsWhatTheEncodingCarriesAndMarksTheRest) {
  const struct {
    std::wstring text;
    std::wstring to_terminal;
    std::wstring to_file;
  } cases[] = {
      {L"/tmp/テンプ/%1%(x)", L"/tmp/テンプ/%1%(x)", L"/tmp/テンプ/%1%(x)"},
      {L"a\nb", L"a?b", L"a\nb"},
      {L"\x1b]0;title\a", L"?]0;title?", L"\x1b]0;title\a"},
      {L"tab\there\r", L"tab?here?", L"tab\there\r"},
      {L"del\x7f c1\x9b", L"del? c1?", L"del\x7f c1\x9b"},
      {L"odd\xDCFF byte", L"odd? byte", L"odd? byte"},  // a lone unit no encoding carries
      {L"\U0001F3B5", L"\U0001F3B5", L"\U0001F3B5"},
      {L"", L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConsoleSafeText(c.text, true), c.to_terminal);
    EXPECT_EQ(ConsoleSafeText(c.text, false), c.to_file);
  }
}

}  // namespace
