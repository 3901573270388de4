// UTF-8 encoding and decoding shared by the platform code. Sequences are
// checked for their structure only (lead byte and continuation bytes).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// The length of the well-formed sequence that starts at s[i], its code
// point in *c; 0 when the sequence is broken or cut short.
size_t Utf8SequenceAt(std::string_view s, size_t i, char32_t* c);
// The code points of a UTF-8 text; each byte of a broken sequence gives
// U+FFFD.
std::u32string DecodeUtf8(std::string_view s);
bool IsValidUtf8(std::string_view s);
void AppendUtf8(std::string* out, char32_t c);
std::string EncodeUtf8(std::u32string_view text);

}  // namespace plat
