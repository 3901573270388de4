// Mathematics commands: elementary functions, a bounded random integer and
// the CRC-32 of a text into one element (the math command), and the fixed
// geometry formula that turns an integer and a decimal array of settings
// into two positions and two scaled sizes.
//
// This file is built with -ffp-contract=off: the results are the same bits
// whatever instructions the target offers.
#pragma once
#include <cstdint>

namespace vt {

inline constexpr uint8_t SLOT_MATH = 61;
inline constexpr uint8_t SLOT_COMPUTE_GEOMETRY = 62;

// Ids of the math arguments: the destination, two raw operands (evaluated
// here by their expression kinds) and a text; then one id per operation.
inline constexpr int MATH_DESTINATION = 0;
inline constexpr int MATH_FIRST = 1;
inline constexpr int MATH_SECOND = 2;
inline constexpr int MATH_TEXT = 3;
inline constexpr int MATH_SIN = 4;
inline constexpr int MATH_ASIN = 5;
inline constexpr int MATH_SINH = 6;
inline constexpr int MATH_COS = 7;
inline constexpr int MATH_ACOS = 8;
inline constexpr int MATH_COSH = 9;
inline constexpr int MATH_TAN = 10;
inline constexpr int MATH_ATAN = 11;
inline constexpr int MATH_ATAN2 = 12;  // atan2(first, second)
inline constexpr int MATH_TANH = 13;
inline constexpr int MATH_SQRT = 14;
inline constexpr int MATH_ABS = 15;
inline constexpr int MATH_EXP = 16;
inline constexpr int MATH_LOG = 17;
inline constexpr int MATH_LOG10 = 18;
inline constexpr int MATH_POW = 19;     // first to the power of second
inline constexpr int MATH_RANDOM = 20;  // first..second, both included
inline constexpr int MATH_CRC32 = 21;   // of the text

// Geometry: the integer array and the decimal array, which also receives
// the results in elements 31 to 34.
inline constexpr int GEOMETRY_INTEGERS = 0;
inline constexpr int GEOMETRY_DECIMALS = 1;

int32_t CmdMath();
int32_t CmdComputeGeometry();

// A random integer between lo and hi, both included (exchanged when hi is
// below lo), from the engine's generator. The whole int64 range gives lo
// plus one draw.
int64_t RandomBetween(int64_t lo, int64_t hi);

// The positions and sizes of the geometry formula.
struct GeometryResult {
  double x;
  double y;
  double w;
  double h;
};
// I: integer elements 0..7 (1, 2, 4..7 are used); D: decimal elements
// 0..30 (3..30 are used).
GeometryResult ComputeGeometry(const int64_t* i, const double* d);

}  // namespace vt
