/*
 * Derives the four script-scrambling bytes from the CRC-32 of the seed text, most significant byte
 * first, and stores them in g_scriptKey each time BuildLoaderTables runs.
 */
#include "runtime/script_key.h"

#include <cstring>

#include "runtime/hash.h"
#include "runtime/script_file.h"

namespace vt {

uint8_t g_scriptKey[4] = {};

std::array<uint8_t, 4> DeriveScriptKey() {
  const uint32_t crc = ComputeCrc32(SCRIPT_KEY_SEED, std::strlen(SCRIPT_KEY_SEED));
  return {static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 8),
          static_cast<uint8_t>(crc)};
}

int32_t BuildLoaderTables() {
  const std::array<uint8_t, 4> key = DeriveScriptKey();
  for (int i = 0; i < 4; ++i) g_scriptKey[i] = key[i];
  return 0;
}

}  // namespace vt
