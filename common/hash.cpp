/*
 * Implements both checksums: MurmurHash2 by hand, CRC-32 through libdeflate.
 */
#include "common/hash.h"

#include <libdeflate.h>

#include "common/byte_order.h"

namespace vt {

uint32_t MurmurHash2(const void* data, size_t length, uint32_t seed) {
  constexpr uint32_t m = 0x5BD1E995u;
  constexpr int r = 24;
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t h = seed ^ static_cast<uint32_t>(length);
  // Whole 4-byte blocks are mixed into h; the 0 to 3 leftover bytes fall through the switch, e.g.
  // length 7 mixes one block, then bytes 6, 5 and 4.
  while (length >= 4) {
    uint32_t k = ReadLe32(p);
    k *= m;
    k ^= k >> r;
    k *= m;
    h *= m;
    h ^= k;
    p += 4;
    length -= 4;
  }
  switch (length) {
    case 3:
      h ^= static_cast<uint32_t>(p[2]) << 16;
      [[fallthrough]];
    case 2:
      h ^= static_cast<uint32_t>(p[1]) << 8;
      [[fallthrough]];
    case 1:
      h ^= p[0];
      h *= m;
  }
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

// Passing 0 starts a fresh CRC; libdeflate applies the all-ones inversions itself.
uint32_t ComputeCrc32(const void* data, size_t length) { return libdeflate_crc32(0, data, length); }

}  // namespace vt
