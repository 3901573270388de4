// The formatter of error messages. Error texts come from the compiled
// project and are used as printf-style formats, so they cannot be trusted:
// the arguments are typed, a conversion without a fitting argument is
// copied as it stands, nothing is ever written through a conversion, and
// the output is bounded and never ends inside a two-byte character.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace vt {

// One argument of an error report.
struct ErrorArg {
  enum Kind : uint8_t { INT, UINT, DOUBLE, TEXT };
  Kind kind = INT;
  uint8_t bits = 32;           // width of the caller's integer type
  int64_t i = 0;               // INT
  uint64_t u = 0;              // UINT
  double d = 0.0;              // DOUBLE
  const char* text = nullptr;  // TEXT, CP932; null prints "(null)"
  size_t length = 0;
};

inline ErrorArg TextErrorArg(const char* text, size_t length) {
  ErrorArg a;
  a.kind = ErrorArg::TEXT;
  a.text = text;
  a.length = length;
  return a;
}
inline ErrorArg TextErrorArg(const char* text) { return TextErrorArg(text, text != nullptr ? std::strlen(text) : 0); }

template <class T>
ErrorArg MakeErrorArg(const T& value) {
  using D = std::decay_t<T>;
  ErrorArg a;
  if constexpr (std::is_enum_v<D>) {
    return MakeErrorArg(static_cast<std::underlying_type_t<D>>(value));
  } else if constexpr (std::is_integral_v<D>) {
    a.bits = static_cast<uint8_t>(sizeof(D) * 8);
    if constexpr (std::is_signed_v<D>) {
      a.kind = ErrorArg::INT;
      a.i = static_cast<int64_t>(value);
    } else {
      a.kind = ErrorArg::UINT;
      a.u = static_cast<uint64_t>(value);
    }
  } else if constexpr (std::is_floating_point_v<D>) {
    a.kind = ErrorArg::DOUBLE;
    a.d = static_cast<double>(value);
  } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
    return TextErrorArg(static_cast<const char*>(value));
  } else if constexpr (std::is_same_v<D, const unsigned char*> || std::is_same_v<D, unsigned char*>) {
    return TextErrorArg(reinterpret_cast<const char*>(static_cast<const unsigned char*>(value)));
  } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
    return TextErrorArg(value.data(), value.size());
  } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
    return TextErrorArg(nullptr, 0);
  } else {
    static_assert(sizeof(D) == 0, "error reports take integers, decimals and texts");
  }
  return a;
}

// Writes `head` unchanged, then `format` filled with the arguments, into out
// (outSize bytes with the terminator); returns the length written. A result
// that does not fit is cut at the last whole character.
size_t FormatErrorText(char* out, size_t outSize, std::string_view head, std::string_view format, const ErrorArg* args,
                       size_t argCount);

}  // namespace vt
