#include "platform/posix/common/host_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace {

using platform_posix::DecodeHostCharacter;
using platform_posix::EncodeHostText;
using platform_posix::HostBytesFromWide;
using platform_posix::kMaxBytesPerUnit;
using platform_posix::Unencodable;
using platform_posix::WideFromHostBytes;

TEST(HostText, DecodesValidUtf8AndEscapesEveryOtherByte) {
  struct Case {
    std::string bytes;
    std::wstring wide;
  };
  const Case cases[] = {
      {"", L""},
      {"plain/ascii", L"plain/ascii"},
      {"\xE3\x83\x86\xE3\x83\xB3\xE3\x83\x97", L"テンプ"},
      {"\xF0\x9F\x8E\xB5", L"\U0001F3B5"},
      {"a\xFF" "b", L"a\xDCFF" L"b"},                     // a byte that never starts a sequence
      {"\xC3", L"\xDCC3"},                                 // a sequence cut short
      {"\xC0\xAF", L"\xDCC0\xDCAF"},                       // an overlong "/"
      {"\xED\xB2\x80", L"\xDCED\xDCB2\xDC80"},             // an encoded lone surrogate
      {"\xF4\x90\x80\x80", L"\xDCF4\xDC90\xDC80\xDC80"},   // above U+10FFFF
      {"\xE3\x83x", L"\xDCE3\xDC83x"},                     // a bad continuation
      {"\xE3x\x86", L"\xDCE3x\xDC86"},                     // a bad first continuation
      // Eight ASCII bytes are decoded at once: the blocks around and across a letter that is not.
      {"exactly8", L"exactly8"},
      {"seventeen bytes!!", L"seventeen bytes!!"},
      {"1234567\xE3\x83\x86" "89abcdefgh", L"1234567テ89abcdefgh"},
      {"12345678\xFF" "12345678", L"12345678\xDCFF" L"12345678"},
      {"abcdefgh\xE3\x83", L"abcdefgh\xDCE3\xDC83"},     // cut short at the very end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideFromHostBytes(c.bytes), c.wide) << c.bytes;
    EXPECT_EQ(HostBytesFromWide(c.wide), c.bytes) << c.bytes;
  }
}

TEST(HostText, EveryByteSequenceRoundTrips) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  for (int a = 0x80; a < 0x100; a += 7) {
    for (int b = 0x80; b < 0x100; b += 5) {
      all += {static_cast<char>(a), static_cast<char>(b), '\xBF', 'z'};
    }
  }
  EXPECT_EQ(HostBytesFromWide(WideFromHostBytes(all)), all);
}

TEST(HostText, DecodesOneCharacterAtATimeAndWaitsOnlyForAStartThatCanStillBeValid) {
  const struct {
    std::string bytes;
    bool more;
    std::size_t taken;  // 0: wait for more bytes
    wchar_t unit;
  } cases[] = {
      {"", true, 0, 0},
      {"", false, 0, 0},
      {"a\n", true, 1, L'a'},
      {"\xE3\x83\x86rest", true, 3, L'テ'},
      {"\xE3", true, 0, 0},                     // the start of テ: its other bytes may follow
      {"\xE3\x83", true, 0, 0},
      {"\xE3\x83", false, 1, 0xDCE3},         // input has ended: byte by byte
      {"\xF0\x9F\x8E", true, 0, 0},
      {"\xFF\n", true, 1, 0xDCFF},            // never starts a sequence: one character at once
      {"\xE9\n", true, 1, 0xDCE9},            // a Latin-1 "é" before Enter
      {"\xE0\x80", true, 1, 0xDCE0},          // can only become an overlong form
      {"\xED\xA0", true, 1, 0xDCED},          // can only become a surrogate
      {"\xF4\x90", true, 1, 0xDCF4},          // can only go above U+10FFFF
      {"\xC0", true, 1, 0xDCC0},
      {"\x80", true, 1, 0xDC80},               // a continuation with no lead
  };
  for (const auto& c : cases) {
    wchar_t unit = 0;
    EXPECT_EQ(DecodeHostCharacter(c.bytes, c.more, &unit), c.taken) << c.bytes << " more=" << c.more;
    EXPECT_EQ(unit, c.unit) << c.bytes << " more=" << c.more;
  }
}

TEST(HostText, EncodesEachCharacterAtTheBoundariesOfUtf8) {
  const struct {
    char32_t unit;
    std::string bytes;  // empty: UTF-8 cannot carry it
  } cases[] = {
      {0x0000, std::string(1, '\0')},
      {0x007F, "\x7F"},
      {0x0080, "\xC2\x80"},
      {0x07FF, "\xDF\xBF"},
      {0x0800, "\xE0\xA0\x80"},
      {0xD7FF, "\xED\x9F\xBF"},
      {0xD800, ""},
      {0xDCFF, ""},
      {0xDFFF, ""},
      {0xE000, "\xEE\x80\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, ""},
      {0x7FFFFFFF, ""},
  };
  for (const auto& c : cases) {
    char out[kMaxBytesPerUnit] = {'x', 'x', 'x', 'x'};
    const wchar_t unit = static_cast<wchar_t>(c.unit);
    const char* end = EncodeHostText(std::wstring_view(&unit, 1), Unencodable::kFail, out);
    EXPECT_EQ(end ? std::string(out, static_cast<std::size_t>(end - out)) : std::string(), c.bytes) << std::hex << static_cast<unsigned>(c.unit);
    EXPECT_EQ(end == nullptr, c.bytes.empty()) << std::hex << static_cast<unsigned>(c.unit);
  }
}

// Each policy on the units UTF-8 cannot carry: one carrying a host byte, a surrogate that
// carries none, and a value above U+10FFFF; in a block of sixteen units and in the units after
// it, since ASCII blocks are narrowed at once.
TEST(HostText, EncodesWhatUtf8CannotCarryAsThePolicySays) {
  const std::wstring odd[] = {L"\xDCFF", L"\xD800", std::wstring(1, static_cast<wchar_t>(0x110000))};
  const struct {
    Unencodable policy;
    const char* bytes[3];  // null: the conversion fails
  } cases[] = {
      {Unencodable::kFail, {nullptr, nullptr, nullptr}},
      {Unencodable::kHostByte, {"\xFF", nullptr, nullptr}},
      {Unencodable::kHostByteOrQuestionMark, {"\xFF", "?", "?"}},
      {Unencodable::kQuestionMark, {"?", "?", "?"}},
  };
  // Around the unit: wide text, then the bytes it encodes to.
  const std::pair<std::wstring, std::string> before[] = {
      {L"テ", "\xE3\x83\x86"}, {L"0123456789abcdef", "0123456789abcdef"}, {L"23456789abcdef", "23456789abcdef"}};
  const std::pair<std::wstring, std::string> after[] = {{L"x", "x"}, {L"123456789abcdef", "123456789abcdef"}, {L"", ""}};
  for (const auto& c : cases) {
    for (int i = 0; i < 3; ++i) {
      for (int at = 0; at < 3; ++at) {
        const std::wstring text = before[at].first + odd[i] + after[at].first;
        const std::optional<std::string> bytes = HostBytesFromWide(text, c.policy);
        if (!c.bytes[i]) {
          EXPECT_FALSE(bytes.has_value()) << static_cast<int>(c.policy) << " " << i << " " << at;
        } else {
          EXPECT_EQ(bytes, before[at].second + c.bytes[i] + after[at].second)
              << static_cast<int>(c.policy) << " " << i << " " << at;
        }
      }
    }
  }
}

TEST(HostText, RefusesUnitsNoHostNameCarries) {
  EXPECT_FALSE(HostBytesFromWide(L"a\xD800").has_value());   // a surrogate that is no escape
  EXPECT_FALSE(HostBytesFromWide(L"\xDC7F").has_value());    // just below the escape range
  EXPECT_FALSE(HostBytesFromWide(std::wstring(1, static_cast<wchar_t>(0x110000))).has_value());
}

}  // namespace
