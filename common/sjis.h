// Shift-JIS (code page 932) helpers. Every text inside the engine is CP932
// bytes; every scan steps over two-byte characters so that a trail byte is
// never taken for '/', '\\', '.', ':' or a blank.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vt {

// 1 for the lead bytes of two-byte characters (0x81..0x9F, 0xE0..0xFC).
extern const uint8_t LeadByteTable[256];

inline bool IsLeadByte(char c) { return LeadByteTable[static_cast<uint8_t>(c)] != 0; }

// The next character of a NUL-terminated text: two bytes for a lead byte,
// one otherwise; a lead byte directly before the NUL counts as one byte, so
// a scan never steps over the terminator.
inline const char* SjisNext(const char* p) { return p + ((IsLeadByte(*p) && p[1] != '\0') ? 2 : 1); }
inline char* SjisNext(char* p) { return p + ((IsLeadByte(*p) && p[1] != '\0') ? 2 : 1); }

// An ASCII letter in lower case; every other byte as it is.
inline char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The engine's one comparison without regard to ASCII case: true when the
// length bytes at a and at b are equal with 'A'..'Z' taken as 'a'..'z'; both
// bytes of a two-byte character compare exactly.
bool EqualNoCase(const char* a, const char* b, size_t length);
// The same for two NUL-terminated texts; false when either is null.
bool EqualNoCase(const char* a, const char* b);

// 1 when text ends with suffix, ASCII letters compared without case.
int EndsWithNoCase(const char* text, const char* suffix);

// In place: 'A'..'Z' to 'a'..'z', double-byte characters left alone.
void LowerCaseAscii(char* text);
// In place: every byte from becomes to, double-byte characters left alone.
void ReplaceByteSjis(char* text, char from, char to);

// The length of the longest start of text[0..length) that ends on a
// character boundary and is at most limit bytes long.
size_t CutAtCharacter(const char* text, size_t length, size_t limit);
// The longest start of text that is at most limit bytes and does not end
// between the two bytes of a character (text has at least limit bytes).
size_t LastBoundary(const char* text, size_t limit);

// A system text, written in the source as UTF-8, as CP932 bytes. Converted
// once on first use; the returned pointer stays valid for the whole run.
const char* SysText(const char* utf8);

}  // namespace vt
