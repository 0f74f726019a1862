#include "console/console_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ConsoleSafeText, MarksWhatCouldSteerATerminalAndKeepsEverythingForAFile) {
  const struct {
    std::wstring text;
    std::wstring to_terminal;
  } cases[] = {
      {L"/tmp/テンプ/%1%(x)", L"/tmp/テンプ/%1%(x)"},
      {L"a\nb", L"a?b"},
      {L"\x1b]0;title\a", L"?]0;title?"},
      {L"tab\there\r", L"tab?here?"},
      {L"del\x7f c1\x9b", L"del? c1?"},
      {L"evil\x202Etxt.exe", L"evil?txt.exe"},                // right-to-left override
      {L"\x202A\x202B\x202C\x202D", L"????"},                // embeddings and the pop
      {L"\x2066x\x2067y\x2068z\x2069", L"?x?y?z?"},          // isolates
      {L"line\x2028para\x2029", L"line?para?"},
      {L"\x2029\x202F\x2065\x206A", L"?\x202F\x2065\x206A"},  // neighbours of the ranges stay
      {L"a\x061C" L"b\x200E" L"c\x200F", L"a?b?c?"},           // the bidirectional marks
      {L"\x061B\x061D\x200D\x2010", L"\x061B\x061D\x200D\x2010"},  // and their neighbours
      {L"odd\xDCFF byte\xDC9B", L"odd? byte?"},              // host bytes that are not UTF-8
      {L"\xD7FF\xD800\xDFFF\xE000", L"\xD7FF??\xE000"},        // every lone surrogate, no neighbour
      {L"\U0001F3B5", L"\U0001F3B5"},
      {L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConsoleSafeText(c.text, true), c.to_terminal);
    EXPECT_EQ(ConsoleSafeText(c.text, false), c.text);
  }
}

TEST(CheckedText, MarksEachUnitThatSteersATerminalOrKeepsTheBytesThatAreNotUnicode) {
  const struct {
    std::string bytes;
    bool unicode;
    std::wstring units;
    std::vector<std::size_t> steering;
  } cases[] = {
      {"/tmp/a b", true, L"/tmp/a b", {}},
      {"a\nb\x7f\"\\", true, L"a\nb\x7f\"\\", {1, 3}},  // a quote and a backslash are JSON's own
      {"\xe2\x80\xae" "x\xc2\x9b", true, L"\x202Ex\x9B", {0, 2}},
      {"\xe3\x83\x86", true, L"\x30C6", {}},
      {"odd\xff", false, L"", {}},
      {"\xed\xa0\x80", false, L"", {}},  // an encoded surrogate is no UTF-8
      {"", true, L"", {}},
  };
  CheckedText reused;
  for (const auto& c : cases) {
    for (const CheckedText& checked : {CheckedHostBytes(c.bytes), (CheckHostBytes(c.bytes, &reused), reused)}) {
      EXPECT_EQ(checked.unicode, c.unicode) << c.bytes;
      EXPECT_EQ(checked.units, c.units) << c.bytes;
      EXPECT_EQ(checked.steering, c.steering) << c.bytes;
      EXPECT_EQ(checked.bytes, c.unicode ? std::string() : c.bytes) << c.bytes;
    }
  }
}

TEST(CheckedText, WideTextWithAUnitThatCarriesAHostByteIsItsBytes) {
  const CheckedText plain = CheckedWideText(L"EACCES\t\x2028");
  EXPECT_TRUE(plain.unicode);
  EXPECT_EQ(plain.steering, (std::vector<std::size_t>{6, 7}));
  const CheckedText carried = CheckedWideText(TextOfHostBytes("a\xff"));
  EXPECT_FALSE(carried.unicode);
  EXPECT_EQ(carried.bytes, "a\xff");
  EXPECT_TRUE(carried.units.empty());
  EXPECT_TRUE(carried.steering.empty());
}

}  // namespace

namespace {

// Bytes that decode, one at a time and together, into each kind of character the check tells
// apart: every ASCII byte, UTF-8 that is and is not safe, and bytes that are not UTF-8.
std::vector<std::string> OddNames() {
  std::vector<std::string> names = {"/tmp/plain",   "テンプ/x",        "c1\xC2\x80\xC2\x9B", "bad\xFF\xFE",
                                    "raw\x9B",      "rlo\xE2\x80\xAE", "ls\xE2\x80\xA8",     "surrogate\xED\xA0\x80",
                                    "\xF0\x9F\x8E\xB5", "cut\xE3\x83",  ""};
  std::string every_ascii;
  for (int byte = 0; byte < 0x80; ++byte) {
    names.push_back(std::string(1, static_cast<char>(byte)));
    every_ascii.push_back(static_cast<char>(byte));
  }
  names.push_back(every_ascii);
  return names;
}

}  // namespace

// The bytes shown on a terminal are those of the wide text made safe, for ASCII (made safe from
// the bytes) and anything else alike, after what was there before.
TEST(AppendConsoleSafeHostBytes, IsConsoleSafeTextOfTheHostBytesAsUtf8) {
  for (const std::string& name : OddNames()) {
    std::string shown = "before ";
    AppendConsoleSafeHostBytes(name, &shown);
    const std::wstring safe = ConsoleSafeText(TextOfHostBytes(name), true);
    EXPECT_EQ(TextOfHostBytes(shown), L"before " + safe) << name;
    EXPECT_EQ(CheckedHostBytes(shown).unicode, true) << name;  // a terminal gets every byte as it is
  }
}
