#include "pixels/pixel_tables.h"

#include <cstring>

namespace vt {

int16_t ProductTable[257][512];
int16_t ProductTable256[257][512];
uint16_t DivisionTable[256][256];
int32_t RuleRampTable[256];

void BuildProductTables() {
  for (int c = 0; c <= 256; ++c) {
    for (int k = 0; k < 512; ++k) {
      const int x = k - 255;
      // Integer division truncates toward zero, as the tables want.
      ProductTable[c][k] = static_cast<int16_t>(c * x / 255);
      ProductTable256[c][k] = static_cast<int16_t>(c * x / 256);
    }
  }
}

void BuildDivisionTable() {
  std::memset(DivisionTable[0], 0, sizeof(DivisionTable[0]));
  for (int n = 1; n < 256; ++n) {
    for (int k = 0; k < 256; ++k) DivisionTable[n][k] = static_cast<uint16_t>(256 * k / n);
  }
}

void ResetPixelTables() {
  std::memset(ProductTable, 0, sizeof(ProductTable));
  std::memset(ProductTable256, 0, sizeof(ProductTable256));
  std::memset(DivisionTable, 0, sizeof(DivisionTable));
  std::memset(RuleRampTable, 0, sizeof(RuleRampTable));
}

}  // namespace vt
