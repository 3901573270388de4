#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8Test, DecodeGivesCodePointsAndReplacesBrokenBytes) {
  struct Case {
    const char* utf8;
    std::u32string decoded;
    bool valid;
  };
  const Case cases[] = {
      {"", U"", true},
      {"a\xC3\xA9\xE8\xA1\xA8\xF0\x9F\x98\x80", U"a\u00E9\u8868\U0001F600", true},
      {"\x80z", U"\uFFFDz", false},          // a stray continuation byte
      {"\xE8\xA1", U"\uFFFD\uFFFD", false},  // a sequence cut at the end
      {"\xE8"
       "a\xA1",
       U"\uFFFDa\uFFFD", false},             // a lead byte without continuation
      {"\xFF\xFE", U"\uFFFD\uFFFD", false},  // bytes that never lead
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::DecodeUtf8(c.utf8), c.decoded) << c.utf8;
    EXPECT_EQ(plat::IsValidUtf8(c.utf8), c.valid) << c.utf8;
  }
}

TEST(Utf8Test, EncodeWritesEveryLength) {
  EXPECT_EQ(plat::EncodeUtf8(U"a\u00E9\u8868\U0001F600"), "a\xC3\xA9\xE8\xA1\xA8\xF0\x9F\x98\x80");
  EXPECT_EQ(plat::EncodeUtf8(plat::DecodeUtf8("x\xE3\x81\x82")), "x\xE3\x81\x82");
}

}  // namespace
