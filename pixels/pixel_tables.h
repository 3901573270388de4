// Arithmetic tables shared by the pixel kernels. All are process-wide,
// written once at start-up (the rule ramp before each masked draw) and read
// by the worker threads without locks.
#pragma once
#include <cstdint>

namespace vt {

// [c][255 + x] for c = 0..256 and x = -255..256: trunc(c * x / 255) and
// trunc(c * x / 256).
extern int16_t ProductTable[257][512];
extern int16_t ProductTable256[257][512];
// [n][k] = floor(256 * k / n) for n = 1..255; row 0 all zero. Entries reach
// 65280, so they are unsigned.
extern uint16_t DivisionTable[256][256];
// Mask weights of a rule transition, indexed by the mask byte; a weight of
// 1 or less leaves the pixel alone.
extern int32_t RuleRampTable[256];

// Fills ProductTable and ProductTable256.
void BuildProductTables();
// Fills DivisionTable.
void BuildDivisionTable();
// Clears all four tables (start-up state).
void ResetPixelTables();

}  // namespace vt
