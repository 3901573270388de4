// Tables built once at start-up, before any pack or script file is read: the
// pack name length table (a fixed permutation of 0..255 that decodes the
// coded name lengths of pack index records) and the 4-byte script key that
// unscrambles compiled script files.
#pragma once
#include <array>
#include <cstdint>

namespace vt {

// Both hold their values from the start (constant-initialised), so code that
// runs before BuildLoaderTables (tests, tools) sees the same tables.
extern std::array<uint8_t, 256> PackNameLengthTable;
extern std::array<uint8_t, 4> g_scriptKey;

// Fills both tables; returns 0.
int BuildLoaderTables();

}  // namespace vt
