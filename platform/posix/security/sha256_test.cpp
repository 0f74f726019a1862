/*
 * Checks Sha256 against known digests of the empty text, a short text, a text whose padding spills
 * into a second block, and a million bytes. Each digest is compared as lower-case hex.
 */
#include "platform/posix/security/sha256.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Two lower-case hex digits per byte. The three-char buffer leaves room for snprintf's terminator.
std::string Hex(const std::array<std::uint8_t, 32>& digest) {
  std::string out;
  char byte[3];
  for (std::uint8_t b : digest) {
    std::snprintf(byte, sizeof byte, "%02x", b);
    out += byte;
  }
  return out;
}

TEST(Sha256, MatchesPublishedVectors) {
  using platform_posix::Sha256;
  EXPECT_EQ(Hex(Sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Hex(Sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Two blocks: the padding crosses into a second one.
  EXPECT_EQ(Hex(Sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // A million bytes spans many blocks of the compression loop.
  EXPECT_EQ(Hex(Sha256(std::string(1000000, 'a'))),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
