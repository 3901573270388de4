/*
 * Changes the letter case and the character width of Shift-JIS texts. The two forward tables give
 * a one-byte character's two-byte code by offset from the range's first byte. The half-width table
 * is built from them at compile time and reverses them, indexed by the whole two-byte code. Case
 * changes rewrite the text in place through one template. Width changes write into the caller's
 * buffer through Append, which always keeps room for the terminator.
 */
#include "script/sjis_forms.h"

#include <cstdint>

#include "common/sjis.h"

namespace vt {

namespace {

// The full-width two-byte forms of ASCII 0x20..0x7E (0x20 is the
// ideographic space), as code page 932 encodes them.
constexpr uint16_t FULL_WIDTH_ASCII[0x7F - 0x20] = {
    0x8140, 0x8149, 0xFA57, 0x8194, 0x8190, 0x8193, 0x8195, 0xFA56, 0x8169, 0x816A, 0x8196, 0x817B, 0x8143, 0x817C,
    0x8144, 0x815E, 0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256, 0x8257, 0x8258, 0x8146, 0x8147,
    0x8183, 0x8181, 0x8184, 0x8148, 0x8197, 0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266, 0x8267, 0x8268,
    0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E, 0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276,
    0x8277, 0x8278, 0x8279, 0x816D, 0x815F, 0x816E, 0x814F, 0x8151, 0x814D, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285,
    0x8286, 0x8287, 0x8288, 0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F, 0x8290, 0x8291, 0x8292, 0x8293,
    0x8294, 0x8295, 0x8296, 0x8297, 0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8160,
};

// The full-width katakana and signs of the half-width katakana 0xA1..0xDF.
// The voicing signs 0xDE and 0xDF become the separate signs, never a
// composed voiced character.
constexpr uint16_t FULL_WIDTH_KATAKANA[0xE0 - 0xA1] = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8383, 0x8385,
    0x8387, 0x8362, 0x815B, 0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E, 0x8350, 0x8352,
    0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E, 0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B,
    0x836C, 0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D, 0x837E, 0x8380, 0x8381, 0x8382, 0x8384,
    0x8386, 0x8388, 0x8389, 0x838A, 0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B,
};

// The one-byte character of a two-byte code (0 when it has none): the
// inverse of the tables above, plus the duplicate codes of the two quotes.
struct HalfWidthTable {
  // Indexed by the whole code, lead byte high as CodeAt builds it, so every code has a slot and
  // the lookup needs no search.
  uint8_t byteOf[0x10000];
};

// The katakana loop runs second, so a code present in both tables would map back to the katakana
// byte.
constexpr HalfWidthTable MakeHalfWidthTable() {
  HalfWidthTable t{};
  for (int b = 0x20; b < 0x7F; ++b) t.byteOf[FULL_WIDTH_ASCII[b - 0x20]] = static_cast<uint8_t>(b);
  for (int b = 0xA1; b < 0xE0; ++b) t.byteOf[FULL_WIDTH_KATAKANA[b - 0xA1]] = static_cast<uint8_t>(b);
  // These two codes get a one-byte form only in this direction; ToFullWidth writes the tables'
  // codes for the quotes.
  t.byteOf[0xEEFC] = '"';
  t.byteOf[0xEEFB] = '\'';
  return t;
}
constexpr HalfWidthTable HALF_WIDTH = MakeHalfWidthTable();

inline uint16_t CodeAt(const char* p) {
  return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) << 8 | static_cast<uint8_t>(p[1]));
}

// A lead byte directly before the terminator counts as one byte, so CodeAt is never asked to read
// the NUL as a trail byte.
inline bool IsTwoByte(const char* p) { return IsLeadByte(*p) && p[1] != '\0'; }

// Two-byte letters with a case pair: upper range start, lower range start
// and length; the Cyrillic lower letters skip the code 0x847F.
struct CaseRange {
  uint16_t upper;
  uint16_t lower;
  uint16_t count;
};
constexpr CaseRange CASE_RANGES[] = {
    {0x8260, 0x8281, 26},  // full-width Latin
    {0x839F, 0x83BF, 24},  // Greek
    {0x8440, 0x8470, 33},  // Cyrillic
};

// Maps index k of the Cyrillic run to its lower-case code, jumping over 0x847F: k = 14 gives
// 0x847E, k = 15 gives 0x8480, k = 32 gives 0x8491.
inline uint16_t CyrillicLowerAt(int k) { return static_cast<uint16_t>(0x8470 + k + (k >= 15 ? 1 : 0)); }

// A linear scan of every lower-case code; a code in no range comes back unchanged. Example: 0x8282
// is the Latin lower start + 1, so it returns 0x8261.
uint16_t UpperOf(uint16_t code) {
  for (const CaseRange& r : CASE_RANGES) {
    for (int k = 0; k < r.count; ++k) {
      const uint16_t lower = r.upper == 0x8440 ? CyrillicLowerAt(k) : static_cast<uint16_t>(r.lower + k);
      if (code == lower) return static_cast<uint16_t>(r.upper + k);
    }
  }
  return code;
}

// No scan is needed here: a code inside an upper range gives its offset directly. Example: Greek
// 0x83A0 has k = 1 and becomes 0x83BF + 1 = 0x83C0.
uint16_t LowerOf(uint16_t code) {
  for (const CaseRange& r : CASE_RANGES) {
    if (code >= r.upper && code < r.upper + r.count) {
      const int k = code - r.upper;
      return r.upper == 0x8440 ? CyrillicLowerAt(k) : static_cast<uint16_t>(r.lower + k);
    }
  }
  return code;
}

// TwoByteLetters decides whether two-byte codes go through the case ranges or are stepped over
// untouched. The ASCII tests see only one-byte characters, so a trail byte that equals a letter is
// never changed.
template <bool Upper, bool TwoByteLetters>
void ChangeCase(char* text) {
  for (char* p = text; *p != '\0'; p = SjisNext(p)) {
    if (IsTwoByte(p)) {
      if constexpr (TwoByteLetters) {
        const uint16_t code = Upper ? UpperOf(CodeAt(p)) : LowerOf(CodeAt(p));
        p[0] = static_cast<char>(code >> 8);
        p[1] = static_cast<char>(code & 0xFF);
      }
      continue;
    }
    if (Upper && *p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    if (!Upper && *p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  }
}

// Appends n bytes when they fit with the terminator; false otherwise.
inline bool Append(char* out, size_t outSize, size_t* length, const char* bytes, size_t n) {
  // The + 1 reserves the terminator's byte, so out[length] stays writable after a finished or
  // refused append.
  if (*length + n + 1 > outSize) return false;
  for (size_t k = 0; k < n; ++k) out[(*length)++] = bytes[k];
  return true;
}

}  // namespace

void UpperCaseSjis(char* text) { ChangeCase<true, false>(text); }
void UpperCaseCp932(char* text) { ChangeCase<true, true>(text); }
void LowerCaseCp932(char* text) { ChangeCase<false, true>(text); }

size_t ToFullWidth(const char* text, char* out, size_t outSize) {
  size_t length = 0;
  // With no room even for the terminator, nothing is written, not even the NUL.
  if (outSize == 0) return 0;
  for (const char* p = text; *p != '\0'; p = SjisNext(p)) {
    const uint8_t b = static_cast<uint8_t>(*p);
    uint16_t code = 0;
    // Only the character's first byte is tested. A byte in neither range keeps code 0 and is
    // copied whole, trail byte included.
    if (b >= 0x20 && b < 0x7F) code = FULL_WIDTH_ASCII[b - 0x20];
    if (b >= 0xA1 && b < 0xE0) code = FULL_WIDTH_KATAKANA[b - 0xA1];
    bool fits = false;
    if (code != 0) {
      const char pair[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
      fits = Append(out, outSize, &length, pair, 2);
    } else {
      fits = Append(out, outSize, &length, p, static_cast<size_t>(SjisNext(p) - p));
    }
    // Stopping at the first character that does not fit keeps the result from ending in half a
    // two-byte pair.
    if (!fits) break;
  }
  out[length] = '\0';
  return length;
}

size_t ToHalfWidth(const char* text, char* out, size_t outSize) {
  size_t length = 0;
  if (outSize == 0) return 0;
  for (const char* p = text; *p != '\0'; p = SjisNext(p)) {
    // A zero entry, or any one-byte character, is copied as it stands.
    const uint8_t single = IsTwoByte(p) ? HALF_WIDTH.byteOf[CodeAt(p)] : 0;
    const char one = static_cast<char>(single);
    const bool fits = single != 0 ? Append(out, outSize, &length, &one, 1)
                                  : Append(out, outSize, &length, p, static_cast<size_t>(SjisNext(p) - p));
    if (!fits) break;
  }
  out[length] = '\0';
  return length;
}

}  // namespace vt
