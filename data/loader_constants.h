// Constants shared by the runtime and our tools (the pack writer and the
// script compiler stand-ins): the twelve exchanged position pairs of the pack
// name length table and the seed text of the script key. Pack files and
// compiled scripts written with other constants do not load.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace vt {

// Pairs of positions of the identity 0..255 that are exchanged, pair by pair,
// to make the pack name length table. Disjoint, so the table is its own
// inverse, but writers compute the inverse anyway.
inline constexpr uint8_t PACK_NAME_LENGTH_SWAPS[12][2] = {
    {3, 200},  {7, 41},   {12, 99},  {18, 250}, {23, 77},  {30, 160},
    {36, 111}, {45, 222}, {52, 130}, {60, 183}, {88, 145}, {101, 240},
};

// The seed text of the script key.
inline constexpr char SCRIPT_KEY_SEED[] = "Tavrik";

// The script key: the CRC-32 of the seed text, most significant byte first.
constexpr std::array<uint8_t, 4> MakeScriptKey() {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i + 1 < sizeof SCRIPT_KEY_SEED; ++i) {
    crc ^= static_cast<uint8_t>(SCRIPT_KEY_SEED[i]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xFFFFFFFFu;
  return {static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 8),
          static_cast<uint8_t>(crc)};
}

// The pack name length table: entry i is the name length of coded length
// byte 255 - i.
constexpr std::array<uint8_t, 256> MakePackNameLengthTable() {
  std::array<uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
  for (const auto& pair : PACK_NAME_LENGTH_SWAPS) {
    const uint8_t a = table[pair[0]];
    table[pair[0]] = table[pair[1]];
    table[pair[1]] = a;
  }
  return table;
}

// The coded length byte that a writer stores for a name of length L.
constexpr uint8_t PackNameLengthCode(uint8_t length) {
  const std::array<uint8_t, 256> table = MakePackNameLengthTable();
  for (int i = 0; i < 256; ++i)
    if (table[i] == length) return static_cast<uint8_t>(255 - i);
  return 0;
}

}  // namespace vt
