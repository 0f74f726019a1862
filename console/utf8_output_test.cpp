// UTF-8 handed to a wide stream arrives as the characters it encodes.
#include "console/utf8_output.h"

#include <gtest/gtest.h>

#include <sstream>

#include "console/console_text.h"

TEST(WriteUtf8, HandsOnTheCharactersTheBytesEncode) {
  const std::string cases[] = {"", "plain ascii\n", "\x01\x7F", "テンプ\n", "mixed ä and \xF0\x9F\x8E\xB5 and \xC2\x85"};
  std::wstring units;  // reused, as a writer reuses it
  for (const std::string& utf8 : cases) {
    std::wstringbuf out;
    WriteUtf8(out, utf8, &units);
    EXPECT_EQ(out.str(), TextOfHostBytes(utf8)) << utf8;
  }
}
