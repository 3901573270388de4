/*
 * Checks FormatErrorText, the printf-like formatter for error messages. MakeErrorArg wraps each
 * argument with its type, and a conversion is expanded only when the argument in its place fits
 * it. Otherwise the conversion text is copied as written. The output is bounded by the buffer size
 * and never ends inside a two-byte character.
 */
#include "common/error_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace vt {
namespace {

template <class... Args>
std::string Format(const char* format, const Args&... args) {
  // A trailing empty ErrorArg keeps the array from being zero-sized when there are no arguments;
  // the count passed excludes it.
  const ErrorArg list[sizeof...(Args) + 1] = {MakeErrorArg(args)..., ErrorArg{}};
  char out[1024];
  const size_t n = FormatErrorText(out, sizeof out, {}, format, list, sizeof...(Args));
  // The returned length must equal the length of the text written, terminator excluded.
  EXPECT_EQ(n, std::string(out).size());
  return out;
}

TEST(ErrorFormat, ConversionsWithFittingArguments) {
  EXPECT_EQ(Format("[%s] %d", "a.txt", 3), "[a.txt] 3");
  EXPECT_EQ(Format("%5d|%-5d|%05d|%+d", 42, 42, 42, 42), "   42|42   |00042|+42");
  EXPECT_EQ(Format("%x %X %o %#x", 255, 255, 8, 255), "ff FF 10 0xff");
  EXPECT_EQ(Format("%c%c", 'o', 'k'), "ok");
  EXPECT_EQ(Format("%.2f %f", 3.14159, 2), "3.14 2.000000");
  EXPECT_EQ(Format("%*d|%.*s", 4, 7, 2, "abc"), "   7|ab");
  EXPECT_EQ(Format("%-4s|%4s", "ab", "ab"), "ab  |  ab");
  EXPECT_EQ(Format("100%%"), "100%");
}

TEST(ErrorFormat, IntegerWidthsFollowTheCallersType) {
  // A plain -1 is a 32-bit int, so %u gives 2^32 - 1 = 4294967295.
  EXPECT_EQ(Format("%u %x", -1, -1), "4294967295 ffffffff");  // a 32-bit argument
  EXPECT_EQ(Format("%u", int64_t{-1}), "18446744073709551615");
  EXPECT_EQ(Format("%d", int64_t{1} << 40), "1099511627776");  // a wide argument is never cut
  EXPECT_EQ(Format("%I64d %lld %I64u", INT64_MIN, int64_t{5}, uint64_t{1} << 63),
            "-9223372036854775808 5 9223372036854775808");
  EXPECT_EQ(Format("%d", 0xFFFFFFFFu), "-1");
  // %hd keeps 16 bits: 70000 - 65536 = 4464. %hhu keeps 8 bits: 511 mod 256 = 255.
  EXPECT_EQ(Format("%hd %hhu", 70000, 511), "4464 255");
  EXPECT_EQ(Format("%d %d", true, static_cast<int8_t>(-3)), "1 -3");
}

TEST(ErrorFormat, ConversionsWithoutAFittingArgumentStandAsWritten) {
  EXPECT_EQ(Format("%s and %d"), "%s and %d");
  EXPECT_EQ(Format("%s|%d|%f", 5, "text", "text"), "%s|%d|%f");
  EXPECT_EQ(Format("%d %s", 1), "1 %s");
  EXPECT_EQ(Format("%n|%p|%5.2s", 1, 2), "%n|%p|%5.2s");
  EXPECT_EQ(Format("%*d", "x", 3), "%*d");
  EXPECT_EQ(Format("%y %"), "%y %");
  EXPECT_EQ(Format("%S", nullptr), "(null)");
  EXPECT_EQ(Format("%c", 0), "");
  // A '%' before a two-byte character keeps the character whole.
  EXPECT_EQ(Format("% \x8D\x73"), "% \x8D\x73");
}

TEST(ErrorFormat, OutputIsBoundedAndEndsOnACharacter) {
  EXPECT_EQ(Format("%.3s", "\x82\xA0\x82\xA2"), "\x82\xA0");  // precision never splits a character
  // A 1024-byte buffer holds at most 1023 characters plus the terminator, whatever width or
  // precision asks for.
  EXPECT_EQ(Format("%99999d", 1).size(), 1023u);
  EXPECT_EQ(Format("%.99999f", 1.0).size(), 1023u);
  char out[5];
  const ErrorArg arg = MakeErrorArg("\x82\xA0\x82\xA2\x82\xA4");
  EXPECT_EQ(FormatErrorText(out, sizeof out, "a", "%s", &arg, 1), 3u);  // "a" + one character; the next would not fit
  EXPECT_STREQ(out, "a\x82\xA0");
  EXPECT_EQ(FormatErrorText(out, sizeof out, "%d", "%s", &arg, 1), 4u);  // the head is copied as it stands
  EXPECT_STREQ(out, "%d\x82\xA0");
}

}  // namespace
}  // namespace vt
