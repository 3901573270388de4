// Integer arithmetic on script values. Scripts compute in wrapping 64-bit
// integers; signed overflow is undefined in C++ and INT64_MIN / -1 traps on
// x86, so every operation on script values goes through these helpers.
#pragma once
#include <cstdint>

namespace vt {

inline int64_t WrapAdd(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int64_t WrapSub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
inline int64_t WrapMul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
inline int64_t WrapNeg(int64_t a) { return static_cast<int64_t>(0 - static_cast<uint64_t>(a)); }

// Division truncating toward zero; b must not be 0. INT64_MIN / -1 wraps to
// INT64_MIN.
inline int64_t WrapDiv(int64_t a, int64_t b) { return b == -1 ? WrapNeg(a) : a / b; }
// Remainder with the sign of a; b must not be 0. INT64_MIN % -1 is 0.
inline int64_t WrapRem(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }

// A double truncated toward zero to int64. NaN, the infinities and values
// outside the int64 range give INT64_MIN (what the x86 conversion yields).
inline int64_t TruncToInt64(double x) {
  // The negated test is also true for NaN.
  if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<int64_t>(x);
}

// A 128-bit result limited to the int64 range bounds [lo, hi].
inline int64_t ClampToRange(__int128 v, int64_t lo, int64_t hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return static_cast<int64_t>(v);
}

}  // namespace vt
