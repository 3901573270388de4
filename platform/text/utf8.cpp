/*
 * Decoding steps through the text one sequence at a time with Utf8SequenceAt, which both
 * DecodeUtf8 and IsValidUtf8 use, so the two agree on what is broken; encoding picks the byte
 * count from the size of the code point.
 */
#include "platform/text/utf8.h"

#include <cstdint>

namespace plat {

size_t Utf8SequenceAt(std::string_view s, size_t i, char32_t* c) {
  const auto b = static_cast<uint8_t>(s[i]);
  // The lead byte gives the count of continuation bytes: 0xE3 >> 4 == 14, so 2 follow; a
  // continuation byte (0x80 to 0xBF) or 0xF8 and above as lead gives -1.
  const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (extra < 0) return 0;
  // The mask keeps the lead's payload bits, 0x3F >> 2 = 0x0F for a three-byte lead; E3 81 82
  // builds 0x3, then 0xC1, then 0x3042.
  char32_t code = extra == 0 ? b : (b & (0x3F >> extra));
  for (int k = 1; k <= extra; ++k) {
    // Checking i + k against the size catches a sequence cut short at the end of the text.
    if (i + k >= s.size() || (static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
  }
  *c = code;
  return static_cast<size_t>(extra) + 1;
}

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    char32_t c = 0;
    const size_t length = Utf8SequenceAt(s, i, &c);
    if (length == 0) {
      out.push_back(0xFFFD);
      // Stepping one byte, not the sequence length, lets decoding resynchronise on the next byte.
      ++i;
      continue;
    }
    out.push_back(c);
    i += length;
  }
  return out;
}

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    char32_t c = 0;
    const size_t length = Utf8SequenceAt(s, i, &c);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) AppendUtf8(&out, c);
  return out;
}

}  // namespace plat
