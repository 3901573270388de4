/*
 * Holds the pack name length table and the 4-byte script key; BuildLoaderTables refills the table
 * and derives the key from SCRIPT_KEY_SEED's CRC-32.
 */
#include "data/loader_tables.h"

#include "common/hash.h"
#include "data/loader_constants.h"

namespace vt {

std::array<uint8_t, 256> PackNameLengthTable = MakePackNameLengthTable();
std::array<uint8_t, 4> g_scriptKey = MakeScriptKey();

int BuildLoaderTables() {
  PackNameLengthTable = MakePackNameLengthTable();
  const uint32_t crc = ComputeCrc32(SCRIPT_KEY_SEED, sizeof SCRIPT_KEY_SEED - 1);
  // The key takes the CRC's bytes from most to least significant: g_scriptKey[0] is bits 24..31,
  // g_scriptKey[3] bits 0..7.
  for (int i = 0; i < 4; ++i) g_scriptKey[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  return 0;
}

}  // namespace vt
