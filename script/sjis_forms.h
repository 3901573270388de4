// Letter case and character width of Shift-JIS (code page 932) texts. Every
// function steps over two-byte characters with SjisNext, so a trail byte is
// never taken for a letter and a lone lead byte before the terminator is one
// byte, never a step past the end.
#pragma once
#include <cstddef>

namespace vt {

// ASCII letters a..z to upper case, in place; two-byte characters unchanged.
void UpperCaseSjis(char* text);
// (LowerCaseAscii, the lower-case twin, is with the scanning helpers in
// common/sjis.h.)
// The code page's case mapping, in place: ASCII letters and the two-byte
// full-width Latin, Greek and Cyrillic letters.
void UpperCaseCp932(char* text);
void LowerCaseCp932(char* text);

// Full width: every one-byte character that has a two-byte form (ASCII
// 0x20..0x7E and the half-width katakana 0xA1..0xDF, the voicing signs
// becoming the separate signs) takes it; the rest is copied. The result
// goes into out (outSize bytes, NUL-terminated); a character that would not
// fit ends it. Returns the result's length.
size_t ToFullWidth(const char* text, char* out, size_t outSize);
// Half width: every two-byte character that is the full-width form of a
// one-byte character becomes that byte; the rest is copied. Same contract.
size_t ToHalfWidth(const char* text, char* out, size_t outSize);

}  // namespace vt
