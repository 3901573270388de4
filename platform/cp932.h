// Conversions between the engine's Shift-JIS (code page 932) bytes and the
// UTF-8 of the outside world. Bytes that do not convert become '?'.
#pragma once
#include <string>
#include <string_view>

namespace plat {

std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);
// Converts all of utf8 or fails: false (and cp932 empty) when the input is
// not valid UTF-8 or holds a character that CP932 lacks.
bool Utf8ToCp932Exact(std::string_view utf8, std::string* cp932);

}  // namespace plat
