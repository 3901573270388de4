// Conversions between the engine's Shift-JIS (code page 932) bytes and the
// UTF-8 of the outside world. Bytes that do not convert become '?'.
#pragma once
#include <string>
#include <string_view>

namespace plat {

std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);

}  // namespace plat
