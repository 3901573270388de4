/*
 * Checks the common hashing and text helpers against fixed expectations. MurmurHash2 is compared
 * with known values and with the SMHasher verification procedure. ComputeCrc32 is compared with
 * zlib's crc32. The Shift-JIS helpers are checked for the lead-byte test, for stepping and for the
 * suffix comparison, and SysText for its conversion into CP932. None of the tests touch engine
 * state.
 */
#include "common/hash.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/sjis.h"

namespace vt {
namespace {

TEST(MurmurHash2, KnownValues) {
  struct Case {
    std::string text;
    uint32_t hash;
  } cases[] = {
      {"", 0x00000000u},
      {"a", 0x92685F5Eu},
      {"abc", 0x13577C9Bu},
      {"abcd", 0x26873021u},
      {"SYSTEM_START", 0x674E0092u},
      {"\x82\xA0", 0x6D3AEACFu},                  // a two-byte character: tail bytes are unsigned
      {"\x83\x89\x83\x78\x83\x8B", 0xB3688D6Cu},  // three two-byte characters
  };
  // Each text is hashed over its own byte count, so the empty case hashes zero bytes. The text is
  // streamed into the failure message to name the case.
  for (const auto& c : cases) EXPECT_EQ(MurmurHash2(c.text.data(), c.text.size()), c.hash) << c.text;
}

// The verification value of the SMHasher suite: hash keys {0}, {0,1}, ...,
// {0..254} with seeds 256 - n, hash the concatenated results with seed 0.
TEST(MurmurHash2, SmhasherVerification) {
  uint8_t key[256];
  std::vector<uint8_t> hashes(256 * 4);
  for (int i = 0; i < 256; ++i) {
    key[i] = static_cast<uint8_t>(i);
    const uint32_t h = MurmurHash2(key, static_cast<size_t>(i), static_cast<uint32_t>(256 - i));
    // Each 32-bit result goes into its four-byte slot in the machine's byte order, so the final
    // hash runs over 256 * 4 = 1024 bytes.
    std::memcpy(&hashes[i * 4], &h, 4);
  }
  EXPECT_EQ(MurmurHash2(hashes.data(), hashes.size(), 0), 0x27864C1Eu);
}

TEST(ComputeCrc32, EqualsZlib) {
  EXPECT_EQ(ComputeCrc32("Tavrik", 6), 0xF5F19EFFu);
  std::vector<uint8_t> data(10000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 + (i >> 3));
  // crc32(0, ...) is zlib's CRC from its initial value. The lengths include 0 and sizes that are
  // not multiples of 4, so the empty input and leftover bytes are both compared.
  for (size_t n : {0u, 1u, 3u, 1024u, 9999u}) EXPECT_EQ(ComputeCrc32(data.data(), n), crc32(0, data.data(), n)) << n;
}

TEST(Sjis, LeadBytesAndSuffix) {
  EXPECT_TRUE(IsLeadByte('\x81'));
  EXPECT_TRUE(IsLeadByte('\x9F'));
  EXPECT_TRUE(IsLeadByte('\xE0'));
  EXPECT_TRUE(IsLeadByte('\xFC'));
  EXPECT_FALSE(IsLeadByte('\xA0'));
  EXPECT_FALSE(IsLeadByte('/'));
  const char lone[] = "a\x81";
  // The lead byte 0x81 ends the text, with only the terminator after it. SjisNext stops at that
  // terminator, one byte on, rather than two.
  EXPECT_EQ(SjisNext(lone + 1), lone + 2);  // never steps over the terminator
  // EndsWithNoCase answers 1 or 0 as an int. "png" is shorter than the suffix, so it cannot match.
  EXPECT_EQ(EndsWithNoCase("IMAGE.PNG", ".png"), 1);
  EXPECT_EQ(EndsWithNoCase("png", ".png"), 0);
  EXPECT_EQ(EndsWithNoCase("x.pnf", ".png"), 0);
}

TEST(SysText, ConvertsToCp932) {
  EXPECT_STREQ(SysText("メモリ不足です。"), "\x83\x81\x83\x82\x83\x8A\x95\x73\x91\xAB\x82\xC5\x82\xB7\x81\x42");
  // Two calls with the same text return the same pointer, so the converted text is kept and handed
  // out again, not rebuilt.
  EXPECT_EQ(SysText("abc"), SysText("abc"));  // converted once
}

}  // namespace
}  // namespace vt
