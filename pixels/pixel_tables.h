// Arithmetic tables shared by the pixel kernels. The product and division
// tables are constants computed by the compiler: they lie in the program's
// read-only data, cost nothing at start-up and are paged in only where a
// kernel reads them. The rule ramp is written before each masked draw. The
// worker threads read them all without locks.
#pragma once
#include <cstdint>

namespace vt {

// A constant two-dimensional table; table[r][c] reads it as an array would.
template <typename T, int ROWS, int COLUMNS>
struct ConstantTable {
  T rows[ROWS][COLUMNS];
  constexpr const T (&operator[](int row) const)[COLUMNS] { return rows[row]; }
};

// [c][255 + x] for c = 0..256 and x = -255..256: trunc(c * x / 255) and
// trunc(c * x / 256).
extern const ConstantTable<int16_t, 257, 512> ProductTable;
extern const ConstantTable<int16_t, 257, 512> ProductTable256;
// [n][k] = floor(256 * k / n) for n = 1..255; row 0 all zero. Entries reach
// 65280, so they are unsigned.
extern const ConstantTable<uint16_t, 256, 256> DivisionTable;
// Mask weights of a rule transition, indexed by the mask byte; a weight of
// 1 or less leaves the pixel alone.
extern int32_t RuleRampTable[256];

// Clears the rule ramp (start-up state).
void ResetPixelTables();

}  // namespace vt
