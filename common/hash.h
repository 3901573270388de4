// Checksums shared by the object tree, labels, packs and scripts:
// MurmurHash2 (32-bit, seed 0 for names) and the standard CRC-32.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

// The published 32-bit MurmurHash2; 4-byte blocks are read little-endian and
// the tail bytes as unsigned values.
uint32_t MurmurHash2(const void* data, size_t length, uint32_t seed = 0);

// CRC-32 of IEEE 802.3 (reflected, initial value and final XOR all ones),
// computed by libdeflate (several times faster than zlib on long buffers).
uint32_t ComputeCrc32(const void* data, size_t length);

}  // namespace vt
