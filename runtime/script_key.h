// The key that scrambles compiled script files: the CRC-32 of a fixed seed
// text, most significant byte first. The seed is shared with the tools that
// write script files.
#pragma once
#include <array>
#include <cstdint>

namespace vt {

inline constexpr const char* SCRIPT_KEY_SEED = "Tavrik";

// The four key bytes derived from SCRIPT_KEY_SEED.
std::array<uint8_t, 4> DeriveScriptKey();

// Start-up tables of the loaders: sets g_scriptKey. Returns 0.
int32_t BuildLoaderTables();

}  // namespace vt
