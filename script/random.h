// The engine's random numbers: one MT19937 generator, seeded once at
// start-up with the millisecond clock.
#pragma once
#include <cstdint>

namespace vt {

inline constexpr int MT_STATE_WORDS = 624;

struct RandomState {
  uint32_t words[MT_STATE_WORDS];
  int32_t index;  // the next word to temper; MT_STATE_WORDS: regenerate first
};
extern RandomState g_random;

// The published initialisation: word 0 is the seed, word i is
// 1812433253 * (word[i-1] ^ (word[i-1] >> 30)) + i, and the next index is 624.
void SeedRandom(uint32_t seed);
// The next output of the generator (the published genrand_int32).
uint32_t NextRandom();

// Back to the state of a generator seeded with 5489 (the published default).
void ResetRandom();

}  // namespace vt
