/*
 * Builds the two product tables and the division table once, at compile time, through constexpr
 * loops. It also holds the rule ramp as a writable array that ResetPixelTables zeroes.
 */
#include "pixels/pixel_tables.h"

#include <cstring>

namespace vt {
namespace {

// Row c, column k holds c (k - 255) / divisor, so column 255 is x = 0; c = 128, k = 0 with divisor
// 255 gives -32640 / 255 = -128.
constexpr ConstantTable<int16_t, 257, 512> MakeProductTable(int divisor) {
  ConstantTable<int16_t, 257, 512> table{};
  for (int c = 0; c <= 256; ++c) {
    for (int k = 0; k < 512; ++k) {
      // Integer division truncates toward zero, as the tables want.
      table.rows[c][k] = static_cast<int16_t>(c * (k - 255) / divisor);
    }
  }
  return table;
}

constexpr ConstantTable<uint16_t, 256, 256> MakeDivisionTable() {
  ConstantTable<uint16_t, 256, 256> table{};
  // n starts at 1, so row 0 keeps the zeros of the value-initialised table; n = 1, k = 255 gives
  // 65280.
  for (int n = 1; n < 256; ++n) {
    for (int k = 0; k < 256; ++k) table.rows[n][k] = static_cast<uint16_t>(256 * k / n);
  }
  return table;
}

}  // namespace

constexpr ConstantTable<int16_t, 257, 512> ProductTable = MakeProductTable(255);
constexpr ConstantTable<int16_t, 257, 512> ProductTable256 = MakeProductTable(256);
constexpr ConstantTable<uint16_t, 256, 256> DivisionTable = MakeDivisionTable();
int32_t RuleRampTable[256];

void ResetPixelTables() { std::memset(RuleRampTable, 0, sizeof(RuleRampTable)); }

}  // namespace vt
