// Shift-JIS (code page 932) text: conversions between the engine's bytes
// and the UTF-8 of the outside world (bytes that do not convert become
// '?'), and the byte-level helpers the platform layer shares.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);
// Converts all of utf8 or fails: false (and cp932 empty) when the input is
// not valid UTF-8 or holds a character that CP932 lacks.
bool Utf8ToCp932Exact(std::string_view utf8, std::string* cp932);
// The first n bytes of a CP932 text as UTF-8, for the motion plug-in's
// timeline names: each thread keeps its own converter, so the call takes
// no lock. A byte that does not convert becomes '?'; a lead byte that ends
// the text is not read past.
std::string ConvertCp932ToUtf8(const char* text, size_t n);

// Whether the byte starts a two-byte character.
constexpr bool IsCp932LeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool IsCp932LeadByte(char c) { return IsCp932LeadByte(static_cast<uint8_t>(c)); }

// The text with its ASCII letters folded to lower case; both bytes of a
// two-byte character stay as they are (a trail byte 'A'..'Z' is no letter).
std::string FoldCp932Case(std::string_view text);

// The longest prefix of a text of at most maxBytes bytes that does not
// split a two-byte character.
std::string_view CutCp932(std::string_view text, size_t maxBytes);

}  // namespace plat
