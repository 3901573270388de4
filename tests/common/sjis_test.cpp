#include "common/sjis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt {
namespace {

std::vector<char> Buffer(const std::string& text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  return buffer;
}

TEST(SjisScans, ByteScansStepOverDoubleByteCharacters) {
  const struct {
    std::string text;
    std::string lowered;
    std::string slashed;  // '\' replaced by '/'
  } cases[] = {
      {"ABC\\Z", "abc\\z", "ABC/Z"},
      {"\x83\x41\\A", "\x83\x41\\a", "\x83\x41/A"},  // trail byte 'A' stays
      {"\x95\x5C\\X", "\x95\x5C\\x", "\x95\x5C/X"},  // trail byte '\' stays
      {"A\\\x81", "a\\\x81", "A/\x81"},              // a cut character ends the scan
  };
  for (const auto& c : cases) {
    std::vector<char> text = Buffer(c.text);
    LowerCaseAscii(text.data());
    EXPECT_EQ(std::string(text.data()), c.lowered);
    text = Buffer(c.text);
    ReplaceByteSjis(text.data(), '\\', '/');
    EXPECT_EQ(std::string(text.data()), c.slashed);
  }
}

// The one comparison without regard to case: ASCII letters fold, the trail
// byte of a two-byte character does not (0x41 is 'A' and a trail byte).
TEST(SjisScans, EqualNoCaseFoldsOnlyOneByteLetters) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Data.VPF", "data.vpf", true},
      {"data", "datA", true},
      {"data", "dat", false},
      {"\x83\x41", "\x83\x61", false},  // two-byte characters compare exactly
      {"\x83\x41x", "\x83\x41X", true},
      {"a\x81", "A\x81", true},  // a lone lead byte at the end is one byte
      {"", "", true},
      {"@[", "`{", false},  // the neighbours of the letters do not fold
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(EqualNoCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
  EXPECT_FALSE(EqualNoCase(nullptr, ""));
  EXPECT_FALSE(EqualNoCase("", nullptr));
  // The counted form reads only its length.
  EXPECT_TRUE(EqualNoCase("UPDATE1", "update9", 6));
}

}  // namespace
}  // namespace vt
