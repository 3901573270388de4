// ASCII letter case for texts in which no byte of a multi-byte character is
// ASCII (UTF-8): 'A'..'Z' fold to 'a'..'z' and every other byte stays. CP932
// text folds with FoldCp932Case (platform/text/cp932.h), which leaves the trail
// bytes of two-byte characters alone.
#pragma once
#include <string>
#include <string_view>

namespace plat {

constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

}  // namespace plat
