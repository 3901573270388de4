// The blend results and row kernels written plainly from their formulas:
// the references the kernels and the compositor are tested against.
#include "tests/support/blend_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "pixels/blend.h"
#include "pixels/pixel_tables.h"

namespace vt::test {

namespace {

// Rounds toward minus infinity for n > 0, where C++ division rounds toward zero: FloorDiv(-1, 256)
// is -((1 + 255) / 256) = -1, not 0.
int FloorDiv(int x, int n) { return x >= 0 ? x / n : -((-x + n - 1) / n); }
int Clamp(int x) { return x < 0 ? 0 : (x > 255 ? 255 : x); }

// Each branch moves d by (s - 128) times the truncated t, floor-divided by 2^k, and then clamps.
// For s = 0, d = 0: t = 16384 - 16 = 16368, and -128 * 16368 / 32768 floors to -64, which clamps
// to 0.
int RefSoftLight(int s, int d) {
  double t;
  int k;
  if (s < 128) {
    t = 16384.0 - std::sqrt(256.0 - d);
    k = 15;
  } else if (d <= 32) {
    t = 16384.0 - (768.0 - 8.0 * d) * std::sqrt(256.0 - d);
    k = 15;
  } else {
    t = 16384.0 - std::sqrt(256.0 - d);
    k = 16;
  }
  return Clamp(d + FloorDiv((s - 128) * static_cast<int>(std::trunc(t)), 1 << k));
}

}  // namespace

// Each case is one mode's formula on the bytes s and d. A mode outside the cases gives -1.
int RefT(int mode, int s, int d) {
  switch (mode) {
    case 0:
      return s;
    case 1:
      return std::min(s + d, 255);
    case 2:
      return std::max(s - d, 0);
    case 3:
      return FloorDiv(s * d, 255);
    case 4:
      if (d == 0) return s == 0 ? 0 : 255;
      return std::min(255, FloorDiv(255 * s, d));
    case 5:
      return s + d - FloorDiv(s * d, 255);
    case 6:
      return std::max(s, d);
    case 7:
      return std::min(s, d);
    case 8:
      return std::abs(s - d);
    case 9:
      return s + d - 2 * FloorDiv(s * d, 255);
    case 10:
      if (d < 128) return FloorDiv(2 * s * d, 255);
      if (d == 128) return s;
      return 2 * d - 257 + FloorDiv(s * (512 - 2 * d), 255);
    case 11:
      return std::min(255, FloorDiv(256 * d, 256 - s));
    case 12:
      return std::max(0, 255 - FloorDiv(256 * (255 - d), s + 1));
    case 13:
      return std::max(0, s + d - 255);
    case 14:
      if (s < 128) return FloorDiv(2 * s * d, 255);
      if (s == 128) return d;
      return 2 * s - 257 + FloorDiv(d * (512 - 2 * s), 255);
    case 15:
      return RefSoftLight(s, d);
    case 16:
      // s = 0 and s = 255 are settled first, so the divisors 2 * s and 510 - 2 * s are never 0.
      if (s == 0) return 0;
      if (s < 128) return std::max(0, (510 * s - 255 * (255 - d)) / (2 * s));  // C++ division truncates
      if (s < 255) return std::min(255, FloorDiv(255 * d, 510 - 2 * s));
      return 255;
    case 17:
      return Clamp(2 * s + d - 256);
    case 18:
      return s < 128 ? std::min(d, 2 * s) : std::max(d, 2 * s - 255);
  }
  return -1;
}

// RefT of every mode and byte pair, computed once.
int CachedT(int mode, int s, int d) {
  // Built on the first call. Entry i holds s = i >> 8 and d = i & 255, which matches the s * 256 +
  // d lookup below.
  static const std::vector<uint8_t> table = [] {
    std::vector<uint8_t> t(BLEND_MODE_COUNT * 65536);
    for (int m = 0; m < BLEND_MODE_COUNT; ++m) {
      for (int i = 0; i < 65536; ++i) t[m * 65536 + i] = static_cast<uint8_t>(RefT(m, i >> 8, i & 255));
    }
    return t;
  }();
  return table[mode * 65536 + s * 256 + d];
}

// Opacity 256 takes t as it is. Below that, the step from d toward t is floor-divided by 256,
// except in the difference mode, which truncates: for a = 128, d = 1, t = 0 the step is -1 by
// floor but 0 by truncation.
void RefPlain(int mode, uint8_t* dst, const uint8_t* src, int a, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) {
    const int d = dst[i];
    const int t = CachedT(mode, src[i], d);
    int r;
    if (a == 256) {
      r = t;
    } else if (mode == BLEND_DIFFERENCE) {
      r = d + static_cast<int>(std::trunc(a * (t - d) / 256.0));
    } else {
      r = d + FloorDiv(a * (t - d), 256);
    }
    dst[i] = static_cast<uint8_t>(r);
  }
}

void RefAlpha(int mode, uint8_t* dst, const uint8_t* src, int a, size_t bytes) {
  for (size_t p = 0; p + 4 <= bytes; p += 4) {
    const int A = src[p + 3];
    // The weight f grows with A + 1, so A = 255 at full opacity gives 256 and the full t. The
    // alpha byte of dst is never written.
    const int f = a == 256 ? A + 1 : FloorDiv(a * (A + 1), 256);
    for (size_t c = p; c < p + 3; ++c) {
      const int d = dst[c];
      dst[c] = static_cast<uint8_t>(d + FloorDiv(f * (CachedT(mode, src[c], d) - d), 256));
    }
  }
}

void RefMask(int mode, bool withAlpha, uint8_t* dst, const uint8_t* src, const uint8_t* mask, size_t bytes) {
  for (size_t p = 0; p + 4 <= bytes; p += 4) {
    const int w = RuleRampTable[mask[p]];
    if (w <= 1) continue;
    const int A = src[p + 3];
    for (size_t c = p; c < p + 3; ++c) {
      const int d = dst[c];
      const int t = CachedT(mode, src[c], d);
      int r;
      if (!withAlpha) {
        r = d + FloorDiv(w * (t - d), 256);
      } else {
        // With alpha the weight is w * A in the normal mode and w * (A + 1) in the others, over
        // 65536. For w = 256, A = 255 the normal mode gets 65280, just short of the full t.
        const int factor = mode == BLEND_NORMAL ? w * A : w * (A + 1);
        r = d + FloorDiv(factor * (t - d), 65536);
      }
      dst[c] = static_cast<uint8_t>(r);
    }
  }
}

// The compositor's ramp for progress p, softness k and opacity a.
void BuildRamp(int p, int k, int a) {
  for (int i = 0; i < 256; ++i) {
    int w;
    // At softness 256 the ramp is a hard step: entries from 256 - p up get 256, so p = 0 gives all
    // 0 and p = 256 all 256. Otherwise the line is capped at 255 before the + 1, so w is at most
    // 256.
    if (k == 256) {
      w = i < 256 - p ? 0 : 256;
    } else {
      w = std::min(255, ((i * k) >> 1) + (k >> 1) * p - 128 * k + p) + 1;
    }
    RuleRampTable[i] = (a * w) >> 8;
  }
}

}  // namespace vt::test
