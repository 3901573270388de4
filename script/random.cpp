/*
 * One shared state feeds NextRandom: SeedRandom fills all 624 words and sets the index to 624, so
 * the next call regenerates every word before tempering word 0.
 */
#include "script/random.h"

namespace vt {

RandomState g_random;

void SeedRandom(uint32_t seed) {
  g_random.words[0] = seed;
  for (int i = 1; i < MT_STATE_WORDS; ++i) {
    const uint32_t previous = g_random.words[i - 1];
    g_random.words[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<uint32_t>(i);
  }
  g_random.index = MT_STATE_WORDS;
}

uint32_t NextRandom() {
  constexpr int M = 397;
  constexpr uint32_t MATRIX = 0x9908B0DFu;
  constexpr uint32_t UPPER = 0x80000000u;
  constexpr uint32_t LOWER = 0x7FFFFFFFu;
  uint32_t* w = g_random.words;
  if (g_random.index >= MT_STATE_WORDS) {
    for (int k = 0; k < MT_STATE_WORDS; ++k) {
      const uint32_t y = (w[k] & UPPER) | (w[(k + 1) % MT_STATE_WORDS] & LOWER);
      // Indices wrap modulo 624, so the last words read words already regenerated earlier in this
      // same pass.
      w[k] = w[(k + M) % MT_STATE_WORDS] ^ (y >> 1) ^ ((y & 1u) != 0 ? MATRIX : 0u);
    }
    g_random.index = 0;
  }
  // Post-increment: after 624 outputs the index is 624 again, which triggers the next
  // regeneration.
  uint32_t y = w[g_random.index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

void ResetRandom() { SeedRandom(5489u); }

}  // namespace vt
