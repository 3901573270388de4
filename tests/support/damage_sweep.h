// Damage sweeps for loaders of outside data: every single-byte flip and
// every truncation of a sound input, each handed to a check that loads it
// and says whether the loader failed cleanly or read the saved value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vt::test {

using DamageCheck = std::function<void(const std::vector<uint8_t>& damaged, size_t where)>;

// The input with byte `where` XORed with mask, for every byte.
inline void ForEachByteFlip(const std::vector<uint8_t>& bytes, const DamageCheck& check, uint8_t mask = 0xFF) {
  std::vector<uint8_t> damaged = bytes;
  for (size_t i = 0; i < bytes.size(); ++i) {
    damaged[i] ^= mask;
    check(damaged, i);
    damaged[i] = bytes[i];
  }
}

// The input cut to every shorter length, from empty up.
inline void ForEachTruncation(const std::vector<uint8_t>& bytes, const DamageCheck& check) {
  for (size_t n = 0; n < bytes.size(); ++n) check(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n), n);
}

}  // namespace vt::test
