// The span operations against plain references written from their
// definitions: random rows of every width from 0 to 67 pixels at both 8-byte
// start parities, and exhaustive sweeps over all (layer, destination) byte
// pairs where a formula works per byte. Both sets are checked, each against
// its own reference.
#include "pixels/pixel_ops.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/engine_settings.h"
#include "pixels/cpu_features.h"
#include "pixels/memory.h"
#include "pixels/pixel_tables.h"
#include "shell/engine_reset.h"

namespace vt {
namespace {

// ---------------------------------------------------------------- reference

int FloorDiv(int64_t x, int64_t m) { return static_cast<int>(x >= 0 ? x / m : -((-x + m - 1) / m)); }
// TruncDiv rounds toward zero, unlike FloorDiv above it: TruncDiv(-3, 2) is -1 while FloorDiv(-3,
// 2) is -2. The references use it only in AlphaOverTwoFactors.
int TruncDiv(int64_t x, int64_t m) { return static_cast<int>(x / m); }
// Limits an int to 0..255; used where a reference step can leave the byte range before the cast to
// uint8_t.
int ClampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
// Minimum and Maximum are plain functions rather than std::min/max, so Lighten and Darken can pass
// them to PerByte as function pointers.
int Minimum(int a, int b) { return a < b ? a : b; }
int Maximum(int a, int b) { return a > b ? a : b; }

// How a span is cut: `head` says whether the destination is first stepped
// to an 8-byte address boundary, by bytes (1) or whole pixels (4), with the
// scalar form; then whole 8-byte blocks; then the rest with the scalar form,
// by bytes or by whole pixels (trailing partial pixels untouched).
struct Cut {
  // Bytes per scalar step while stepping toward the 8-byte boundary: 1 walks byte by byte, 4 walks
  // whole pixels.
  int headUnit;  // 0: no head
  // Step of the scalar tail; with 4, a remainder of 1 to 3 bytes after the last whole pixel is
  // never passed to scalar.
  int tailUnit;
};

// Calls scalar(i) and block(i) at byte offsets into d. For example, with d at an address of 4 mod
// 8, n = 13 and cut {1, 1}: the head runs scalar at 0..3, one block covers 4..11, and the tail
// runs scalar at 12. With cut {0, 1} and the same d, blocks start at 0 whatever the address.
void RunCut(uint8_t* d, size_t n, Cut cut, const std::function<void(size_t)>& scalar,
            const std::function<void(size_t)>& block) {
  size_t at = 0;
  if (cut.headUnit != 0) {
    // Stops once aligned or when fewer than headUnit bytes remain; at never passes n, so the
    // unsigned n - at cannot wrap.
    while (((reinterpret_cast<uintptr_t>(d) + at) & 7) != 0 && n - at >= static_cast<size_t>(cut.headUnit)) {
      scalar(at);
      at += cut.headUnit;
    }
  }
  // When stepping by whole pixels from an address that is not a multiple of 4, the head never
  // reaches the boundary and runs until fewer than 4 bytes remain. The block loop must then be
  // skipped, leaving the rest to the tail.
  if (((reinterpret_cast<uintptr_t>(d) + at) & 7) == 0 || cut.headUnit == 0) {
    for (; n - at >= 8; at += 8) block(at);
  }
  // Any bytes that the head and blocks did not reach go through scalar here, headUnit or not.
  for (; n - at >= static_cast<size_t>(cut.tailUnit); at += cut.tailUnit) scalar(at);
}

// Byte-by-byte references built from the definitions; SSE picks the rounding rules of the newer
// set (level 2 and above, as SetUp chooses) or of the older set.
template <bool SSE>
struct Ref {
  static void ClearBytes(uint8_t* d, size_t n) {
    for (size_t i = 0; i < n; ++i) d[i] = 0;
  }
  static void FillBytes(uint8_t* d, size_t n, uint8_t v) {
    for (size_t i = 0; i < n; ++i) d[i] = v;
  }
  // Byte k of each pixel is bits 8k..8k+7 of c, so the lowest byte of c comes first. Only whole
  // 4-byte pixels are written: n = 15 writes 12 bytes.
  static void FillPixels(uint8_t* d, size_t n, uint32_t c) {
    for (size_t i = 0; i + 4 <= n; i += 4)
      for (int k = 0; k < 4; ++k) d[i + k] = static_cast<uint8_t>(c >> (8 * k));
  }
  static void CopyBytes(uint8_t* d, const uint8_t* s, size_t n) {
    for (size_t i = 0; i < n; ++i) d[i] = s[i];
  }
  // d + floor((s - d) * a / 256); flooring matters when s < d: d = 2, s = 1, a = 128 gives 2 +
  // floor(-0.5) = 1. Going the other way, d = 1, s = 2 also gives 1.
  static uint8_t LerpByte(int d, int s, int a) { return static_cast<uint8_t>(d + FloorDiv((s - d) * a, 256)); }
  // The block forms' mix: halfway is the rounded mean in the SSE set and the
  // sum of halves in the older set.
  static uint8_t BlockLerpByte(int d, int s, int a) {
    if (a != 128) return LerpByte(d, s, a);
    // Worked with d = 1, s = 2: the SSE set gives (1 + 2 + 1) >> 1 = 2, and the older set gives 0
    // + 1 = 1.
    return SSE ? static_cast<uint8_t>((d + s + 1) >> 1) : static_cast<uint8_t>((d >> 1) + (s >> 1));
  }

  // The SSE set steps byte by byte to the 8-byte boundary before its blocks. The older set has no
  // head, so its blocks start at the first byte. In both sets the tail runs by bytes.
  static void BlendOpacity(uint8_t* d, const uint8_t* s, int32_t a, size_t n) {
    auto scalar = [&](size_t i) { d[i] = LerpByte(d[i], s[i], a); };
    auto block = [&](size_t at) {
      for (size_t i = at; i < at + 8; ++i) d[i] = BlockLerpByte(d[i], s[i], a);
    };
    RunCut(d, n, {SSE ? 1 : 0, 1}, scalar, block);
  }
  // The factor argument is ignored; the weight is the layer alpha + 1, so alpha 255 gives 256 and
  // the layer colour outright. The scalar form changes only the three colour bytes, while the
  // block form also writes byte 3 of each pixel.
  static void BlendAlpha(uint8_t* d, const uint8_t* s, int32_t, size_t n) {
    auto scalar = [&](size_t p) {
      const int w = s[p + 3] + 1;
      for (int c = 0; c < 3; ++c) d[p + c] = LerpByte(d[p + c], s[p + c], w);
    };
    auto block = [&](size_t at) {
      for (size_t p = at; p < at + 8; p += 4) {
        const int A = s[p + 3], w = A + 1;
        for (int c = 0; c < 4; ++c) {
          const int dv = d[p + c], sv = s[p + c];
          // The SSE blocks floor the two products separately, add them and cap the sum at 255; the
          // older blocks add first and shift once. With dv = sv = 1 and A = 128, SSE gives 0 + 0 =
          // 0 and the older set gives (128 + 129) >> 8 = 1.
          d[p + c] = SSE ? static_cast<uint8_t>(Minimum(255, FloorDiv(sv * w, 256) + FloorDiv(dv * (256 - A), 256)))
                         : static_cast<uint8_t>((dv * (256 - A) + sv * w) >> 8);
        }
      }
    };
    RunCut(d, n, {SSE ? 4 : 0, 4}, scalar, block);
  }
  // The weight is the opacity-scaled alpha f = floor(a * alpha / 256), used as f + 1: a = 256 with
  // alpha 255 gives f = 255 and weight 256. Scalar forms leave byte 3 alone, while block forms
  // write it too.
  static void BlendAlphaOpacity(uint8_t* d, const uint8_t* s, int32_t a, size_t n) {
    auto scalar = [&](size_t p) {
      const int f = FloorDiv(a * s[p + 3], 256);
      for (int c = 0; c < 3; ++c) {
        const int dv = d[p + c], sv = s[p + c];
        d[p + c] = SSE ? LerpByte(dv, sv, f + 1)
                       : static_cast<uint8_t>(FloorDiv(dv * (256 - f), 256) + FloorDiv(sv * (f + 1), 256));
      }
    };
    auto block = [&](size_t at) {
      for (size_t p = at; p < at + 8; p += 4) {
        const int f = FloorDiv(a * s[p + 3], 256);
        for (int c = 0; c < 4; ++c) {
          const int dv = d[p + c], sv = s[p + c];
          d[p + c] = SSE ? static_cast<uint8_t>(FloorDiv(dv * (256 - f), 256) + FloorDiv(sv * (f + 1), 256))
                         : static_cast<uint8_t>((dv * (256 - f) + sv * (f + 1)) >> 8);
        }
      }
    };
    RunCut(d, n, {SSE ? 4 : 0, 4}, scalar, block);
  }
  // The older set, and a k of 256 in either set, take the table path. It reads the mask byte at
  // the start of each whole pixel and moves the three colour bytes by RuleRampTable, ignoring p.
  // Otherwise the SSE blocks derive the weight from p, k and each byte's own mask value. The SSE
  // scalar steps look up each byte's own mask in the table.
  static void BlendRule(uint8_t* d, const uint8_t* s, const uint8_t* m, int32_t p, int32_t k, size_t n) {
    auto rampDown = [&](size_t i, int w) { d[i] = static_cast<uint8_t>(d[i] - FloorDiv((d[i] - s[i]) * w, 256)); };
    if (!SSE || k == 256) {
      for (size_t px = 0; px + 4 <= n; px += 4) {
        const int w = RuleRampTable[m[px]];
        // Weights of 1, 0 and below leave the pixel unchanged.
        if (w <= 1) continue;
        for (int c = 0; c < 3; ++c) rampDown(px + c, w);
      }
      return;
    }
    auto scalar = [&](size_t i) {
      const int w = RuleRampTable[m[i]];
      if (w > 1) rampDown(i, w);
    };
    auto block = [&](size_t at) {
      for (size_t i = at; i < at + 8; ++i) {
        // Computed in 64 bits so the products of p and k with the mask stay exact. With p = 128
        // and k = 200: v = 100m - 12672, so m = 127 gives v = 28 and a weight of 29, while m = 126
        // gives v = -72, clamped to 0, and a weight of 1.
        const int64_t v = int64_t{p} + int64_t{p} * (k >> 1) - 128 * int64_t{k} + int64_t{m[i]} * (k >> 1);
        const int w = static_cast<int>(v < 0 ? 0 : (v > 255 ? 255 : v)) + 1;
        // Each product is floored on its own and the result is clamped, so a block can differ from
        // rampDown by one step.
        d[i] = static_cast<uint8_t>(ClampByte(d[i] + FloorDiv(s[i] * w, 256) - FloorDiv(d[i] * w, 256)));
      }
    };
    RunCut(d, n, {0, 1}, scalar, block);
  }
  // Writes o from x and y; o may be the same span as x, which the in-place call checks. There is
  // no head in either set, and the halfway rule of BlockLerpByte applies only in blocks.
  static void Crossfade(uint8_t* o, const uint8_t* x, const uint8_t* y, int32_t t, size_t n) {
    auto scalar = [&](size_t i) { o[i] = LerpByte(x[i], y[i], t); };
    auto block = [&](size_t at) {
      for (size_t i = at; i < at + 8; ++i) o[i] = BlockLerpByte(x[i], y[i], t);
    };
    RunCut(o, n, {0, 1}, scalar, block);
  }
  // f receives (layer, destination) in that order and runs on every byte, including trailing
  // partial pixels.
  static void PerByte(uint8_t* d, const uint8_t* s, size_t n, int (*f)(int, int)) {
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(f(s[i], d[i]));
  }
  static void AddSaturate(uint8_t* d, const uint8_t* s, size_t n) {
    PerByte(d, s, n, [](int sv, int dv) { return Minimum(sv + dv, 255); });
  }
  // The scalar form moves d toward the saturated sum, while the block form adds a share of s. Take
  // d = 200, s = 100 and a = 128: scalar gives 200 + floor(128 * 55 / 256) = 227, but block gives
  // min(255, 200 + 50) = 250.
  static void AddSaturateOpacity(uint8_t* d, const uint8_t* s, int32_t a, size_t n) {
    auto scalar = [&](size_t i) {
      d[i] = static_cast<uint8_t>(d[i] + FloorDiv(a * (Minimum(s[i] + d[i], 255) - d[i]), 256));
    };
    auto block = [&](size_t at) {
      for (size_t i = at; i < at + 8; ++i) d[i] = static_cast<uint8_t>(Minimum(255, d[i] + FloorDiv(s[i] * a, 256)));
    };
    RunCut(d, n, {0, 1}, scalar, block);
  }
  // Shared by the two add-with-alpha forms; weight from the layer alpha.
  static void AddWeighted(uint8_t* d, const uint8_t* s, size_t n, const std::function<int(int)>& weight) {
    auto pixel = [&](size_t p, int channels) {
      const int f = weight(s[p + 3]);
      for (int c = 0; c < channels; ++c) {
        const int dv = d[p + c];
        d[p + c] = static_cast<uint8_t>(dv + FloorDiv((Minimum(s[p + c] + dv, 255) - dv) * f, 256));
      }
    };
    if (!SSE) {
      for (size_t p = 0; p + 4 <= n; p += 4) pixel(p, 3);
      return;
    }
    auto block = [&](size_t at) {
      for (size_t p = at; p < at + 8; p += 4) {
        const int f = weight(s[p + 3]);
        for (int c = 0; c < 4; ++c) {
          const int dv = d[p + c];
          // min(s, 255 - d) equals min(s + d, 255) - d, so a block matches the scalar formula and
          // differs only in also writing the alpha byte.
          d[p + c] = static_cast<uint8_t>(dv + FloorDiv(f * Minimum(s[p + c], 255 - dv), 256));
        }
      }
    };
    RunCut(
        d, n, {0, 4}, [&](size_t p) { pixel(p, 3); }, block);
  }
  static void AddSaturateAlpha(uint8_t* d, const uint8_t* s, int32_t, size_t n) {
    // Alpha 255 gives weight 256, the full saturated sum.
    AddWeighted(d, s, n, [](int A) { return A + 1; });
  }
  static void AddSaturateAlphaOpacity(uint8_t* d, const uint8_t* s, int32_t a, size_t n) {
    // a = 256 with alpha 255 gives floor(256 * 256 / 256) = 256; a = 0 gives weight 0.
    AddWeighted(d, s, n, [a](int A) { return FloorDiv(a * (A + 1), 256); });
  }
  // The result is the layer minus the destination, floored at 0: s = 10 and d = 30 give 0, while s
  // = 30 and d = 10 give 20.
  static void SubtractSaturate(uint8_t* d, const uint8_t* s, size_t n) {
    PerByte(d, s, n, [](int sv, int dv) { return Maximum(sv - dv, 0); });
  }
  // Whole pixels use d * (s + 1) / 256; bytes after the last whole pixel use s * d / 255. With 254
  // and 127, these give 127 and 126, as MultiplyTailDividesBy255 checks.
  static void Multiply(uint8_t* d, const uint8_t* s, size_t n) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
      for (size_t j = i; j < i + 4; ++j) d[j] = static_cast<uint8_t>(FloorDiv(d[j] * (s[j] + 1), 256));
    for (; i < n; ++i) d[i] = static_cast<uint8_t>(FloorDiv(s[i] * d[i], 255));
  }
  static void Screen(uint8_t* d, const uint8_t* s, size_t n) {
    // The scalar form is the classic s + d - s*d/255. The block form instead subtracts d * (s + 1)
    // / 256 from s, then clamps.
    auto scalar = [&](size_t i) { d[i] = static_cast<uint8_t>(s[i] + d[i] - FloorDiv(s[i] * d[i], 255)); };
    auto block = [&](size_t at) {
      for (size_t i = at; i < at + 8; ++i)
        d[i] = static_cast<uint8_t>(Minimum(255, d[i] + Maximum(0, s[i] - FloorDiv(d[i] * (s[i] + 1), 256))));
    };
    RunCut(d, n, {0, 1}, scalar, block);
  }
  static void ScreenOpacity(uint8_t* d, const uint8_t* s, int32_t a, size_t n) {
    // Every byte goes through one formula with no cut, moving d toward the screen result by a/256.
    for (size_t i = 0; i < n; ++i) {
      const int S = s[i] + d[i] - FloorDiv(s[i] * d[i], 255);
      d[i] = static_cast<uint8_t>(d[i] + FloorDiv(a * (S - d[i]), 256));
    }
  }
  static void Lighten(uint8_t* d, const uint8_t* s, size_t n) { PerByte(d, s, n, Maximum); }
  static void Darken(uint8_t* d, const uint8_t* s, size_t n) { PerByte(d, s, n, Minimum); }
  static void LinearBurn(uint8_t* d, const uint8_t* s, size_t n) {
    PerByte(d, s, n, [](int sv, int dv) { return Maximum(0, sv + dv - 255); });
  }
  static void LinearLight(uint8_t* d, const uint8_t* s, size_t n) {
    // d + 2s - 256, clamped; s = 128 leaves d unchanged.
    PerByte(d, s, n, [](int sv, int dv) { return ClampByte(dv + 2 * sv - 256); });
  }
  // Each output pixel comes from two neighbouring source pixels and the two below them, 4 *
  // rowPixels bytes further on. rowPixels may exceed 2 * pixels. For the values 0, 0, 0, 1, the
  // SSE form gives avg(0, avg(0, 1)) = 1, and the older form gives floor(1 / 4) = 0.
  static void Downsample2x2(uint8_t* d, const uint8_t* src, size_t rowPixels, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i) {
      for (int c = 0; c < 4; ++c) {
        const int p00 = src[8 * i + c], p01 = src[8 * i + 4 + c];
        const int p10 = src[4 * rowPixels + 8 * i + c], p11 = src[4 * rowPixels + 8 * i + 4 + c];
        auto avg = [](int x, int y) { return (x + y + 1) >> 1; };
        d[4 * i + c] =
            static_cast<uint8_t>(SSE ? avg(avg(p00, p10), avg(p01, p11)) : FloorDiv(p00 + p01 + p10 + p11, 4));
      }
    }
  }
  // floor(256 * k / n), with 0 for an empty union so no division by zero occurs: n = k = 90 gives
  // 256.
  static int Division(int n, int k) { return n == 0 ? 0 : FloorDiv(256 * k, n); }
  static void AlphaOver(uint8_t* d, const uint8_t* s, size_t n) {
    for (size_t p = 0; p + 4 <= n; p += 4) {
      const int dA = d[p + 3], sA = s[p + 3];
      // N is the union alpha dA + sA - dA*sA/255. When the destination is empty, N = sA and the
      // weight is 256, so the layer colour is copied.
      const int N = dA + sA - FloorDiv(dA * sA, 255);
      const int w = Division(N, sA);
      for (int c = 0; c < 3; ++c) d[p + c] = LerpByte(d[p + c], s[p + c], w);
      d[p + 3] = static_cast<uint8_t>(N);
    }
  }
  // The colour is limited to 0..255 where the step would leave it.
  static void AlphaOverOpacity(uint8_t* d, const uint8_t* s, int32_t a, size_t n) {
    for (size_t p = 0; p + 4 <= n; p += 4) {
      const int dA = d[p + 3], sA = s[p + 3];
      const int N = dA + FloorDiv(a * (sA - FloorDiv(dA * sA, 255)), 256);
      const int64_t w = int64_t{a} * Division(N, sA);
      for (int c = 0; c < 3; ++c)
        d[p + c] = static_cast<uint8_t>(ClampByte(d[p + c] + FloorDiv((s[p + c] - d[p + c]) * w, 65536)));
      d[p + 3] = static_cast<uint8_t>(N);
    }
  }
  // The destination alpha is first scaled by f/256, and then the pixel is combined as in
  // AlphaOver; f = 0 empties the destination alpha, so the layer colour is copied.
  static void AlphaOverScaled(uint8_t* d, const uint8_t* s, int32_t f, size_t n) {
    for (size_t p = 0; p + 4 <= n; p += 4) {
      d[p + 3] = static_cast<uint8_t>(FloorDiv(f * d[p + 3], 256));
      const int dA = d[p + 3], sA = s[p + 3];
      const int N = dA + sA - FloorDiv(dA * sA, 255);
      const int w = Division(N, sA);
      for (int c = 0; c < 3; ++c) d[p + c] = LerpByte(d[p + c], s[p + c], w);
      d[p + 3] = static_cast<uint8_t>(N);
    }
  }
  // Scales the destination alpha by f, then adds the layer by g. Each colour step floor((s - d) *
  // g / 256) is scaled by sA / (N + 1) with truncation, then clamped. For d = 1, sA = 255, f = 256
  // and g = 1: N = 0, q = -1, and the step of -255 clamps to 0.
  static void AlphaOverTwoFactors(uint8_t* d, const uint8_t* s, int32_t f, int32_t g, size_t n) {
    for (size_t p = 0; p + 4 <= n; p += 4) {
      d[p + 3] = static_cast<uint8_t>(FloorDiv(f * d[p + 3], 256));
      const int dA = d[p + 3], sA = s[p + 3];
      const int N = dA + FloorDiv(g * (sA - FloorDiv(dA * (sA + 1), 256)), 256);
      for (int c = 0; c < 3; ++c) {
        const int q = FloorDiv((s[p + c] - d[p + c]) * g, 256);
        d[p + c] = static_cast<uint8_t>(ClampByte(d[p + c] + TruncDiv(int64_t{q} * sA, N + 1)));
      }
      d[p + 3] = static_cast<uint8_t>(N);
    }
  }

  // Aggregate brace initialisation fills members in declaration order, so this list must follow
  // the order of PixelOpTable's members.
  static PixelOpTable Table() {
    return {ClearBytes,
            FillBytes,
            FillPixels,
            CopyBytes,
            BlendOpacity,
            BlendAlpha,
            BlendAlphaOpacity,
            BlendRule,
            Crossfade,
            AddSaturate,
            AddSaturateOpacity,
            AddSaturateAlpha,
            AddSaturateAlphaOpacity,
            SubtractSaturate,
            Multiply,
            Screen,
            ScreenOpacity,
            Lighten,
            Darken,
            LinearBurn,
            LinearLight,
            Downsample2x2,
            AlphaOver,
            AlphaOverOpacity,
            AlphaOverScaled,
            AlphaOverTwoFactors};
  }
};

// ---------------------------------------------------------------- harness

// A 32-byte aligned block with guard bytes around the span; `at` is the
// span's offset from the aligned start (0 or 4 for the two parities).
struct Buffer {
  // Bytes on each side of the span; the comparisons include them, so a write outside the span
  // shows up as a mismatch.
  static constexpr size_t GUARD = 32;
  std::vector<uint8_t> storage;
  uint8_t* span = nullptr;
  size_t size = 0;

  // The extra 64 bytes cover the rounding up to 32 (at most 31) plus the offset at.
  Buffer(size_t bytes, size_t at) : storage(bytes + 2 * GUARD + 64 + at) {
    auto base = reinterpret_cast<uintptr_t>(storage.data()) + GUARD;
    // Rounds up to a 32-byte boundary, so the span's address mod 8 equals at mod 8: an at of 4
    // gives a half-aligned start.
    base = (base + 31) & ~uintptr_t{31};
    span = reinterpret_cast<uint8_t*>(base) + at;
    size = bytes;
  }
  // Makes a new block at offset at and copies the span and both guards, so the table run and the
  // reference run start from identical bytes.
  Buffer(const Buffer& other, size_t at) : Buffer(other.size, at) {
    std::memcpy(span - GUARD, other.span - GUARD, size + 2 * GUARD);
  }
  // The guards are randomised too, so they hold no pattern that could hide a stray write.
  void Randomise(std::mt19937& rng) {
    for (size_t i = 0; i < size + 2 * GUARD; ++i) span[i - GUARD] = static_cast<uint8_t>(rng());
  }
  // Span and guards, for comparing.
  std::vector<uint8_t> Bytes() const { return {span - GUARD, span + size + GUARD}; }
};

using Call = std::function<void(const PixelOpTable&, uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n)>;

// The name carries the factor values, so a failure message says which call broke.
struct NamedCall {
  std::string name;
  Call call;
};

// Every operation that takes a destination, a layer and a byte count, with
// the factor values that matter.
std::vector<NamedCall> SpanCalls() {
  std::vector<NamedCall> calls;
  // Both ends, the values around the halfway point where the sets round differently, and 1 and 255
  // next to the ends.
  const int32_t factors[] = {0, 1, 127, 128, 255, 256};
  // Adapts a member taking (d, s, n), ignoring the mask; factored adds one call per factor value.
  auto plain = [&](const char* name, BlendFn PixelOpTable::*slot) {
    calls.push_back({name, [slot](const PixelOpTable& t, uint8_t* d, const uint8_t* s, const uint8_t*, size_t n) {
                       (t.*slot)(d, s, n);
                     }});
  };
  auto factored = [&](const char* name, BlendFactorFn PixelOpTable::*slot) {
    for (int32_t a : factors)
      calls.push_back({std::string(name) + "/" + std::to_string(a),
                       [slot, a](const PixelOpTable& t, uint8_t* d, const uint8_t* s, const uint8_t*, size_t n) {
                         (t.*slot)(d, s, a, n);
                       }});
  };
  calls.push_back({"ClearBytes", [](const PixelOpTable& t, uint8_t* d, const uint8_t*, const uint8_t*, size_t n) {
                     t.ClearBytes(d, n);
                   }});
  calls.push_back({"FillBytes", [](const PixelOpTable& t, uint8_t* d, const uint8_t* s, const uint8_t*, size_t n) {
                     // The fill value is the layer's first byte, so it changes with the random
                     // data.
                     t.FillBytes(d, n, s[0]);
                   }});
  calls.push_back({"FillPixels", [](const PixelOpTable& t, uint8_t* d, const uint8_t*, const uint8_t*, size_t n) {
                     t.FillPixels(d, n, 0x80C0FF10u);
                   }});
  calls.push_back({"CopyBytes", [](const PixelOpTable& t, uint8_t* d, const uint8_t* s, const uint8_t*, size_t n) {
                     t.CopyBytes(d, s, n);
                   }});
  factored("BlendOpacity", &PixelOpTable::BlendOpacity);
  factored("BlendAlpha", &PixelOpTable::BlendAlpha);
  factored("BlendAlphaOpacity", &PixelOpTable::BlendAlphaOpacity);
  // A k of 256 selects the table path. The other values, including 300 and -40 outside 0..256,
  // exercise the clamping in the SSE block weight.
  for (int32_t k : {256, 0, 1, 64, 200, 255, 300, -40}) {
    for (int32_t p : {0, 1, 128, 255, 256}) {
      calls.push_back({"BlendRule/" + std::to_string(p) + "/" + std::to_string(k),
                       [p, k](const PixelOpTable& t, uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n) {
                         t.BlendRule(d, s, m, p, k, n);
                       }});
    }
  }
  for (int32_t a : factors)
    calls.push_back(
        {"Crossfade/" + std::to_string(a), [a](const PixelOpTable& t, uint8_t* d, const uint8_t* s, const uint8_t* m,
                                               size_t n) { t.Crossfade(d, s, m, a, n); }});
  // The output aliases the first input, checking that each byte is read before it is written.
  calls.push_back({"CrossfadeInPlace", [](const PixelOpTable& t, uint8_t* d, const uint8_t* s, const uint8_t*,
                                          size_t n) { t.Crossfade(d, d, s, 77, n); }});
  plain("AddSaturate", &PixelOpTable::AddSaturate);
  factored("AddSaturateOpacity", &PixelOpTable::AddSaturateOpacity);
  factored("AddSaturateAlpha", &PixelOpTable::AddSaturateAlpha);
  factored("AddSaturateAlphaOpacity", &PixelOpTable::AddSaturateAlphaOpacity);
  plain("SubtractSaturate", &PixelOpTable::SubtractSaturate);
  plain("Multiply", &PixelOpTable::Multiply);
  plain("Screen", &PixelOpTable::Screen);
  factored("ScreenOpacity", &PixelOpTable::ScreenOpacity);
  plain("Lighten", &PixelOpTable::Lighten);
  plain("Darken", &PixelOpTable::Darken);
  plain("LinearBurn", &PixelOpTable::LinearBurn);
  plain("LinearLight", &PixelOpTable::LinearLight);
  plain("AlphaOver", &PixelOpTable::AlphaOver);
  factored("AlphaOverOpacity", &PixelOpTable::AlphaOverOpacity);
  factored("AlphaOverScaled", &PixelOpTable::AlphaOverScaled);
  for (int32_t f : {0, 128, 256})
    for (int32_t g : {0, 1, 127, 128, 255, 256})
      calls.push_back({"AlphaOverTwoFactors/" + std::to_string(f) + "/" + std::to_string(g),
                       [f, g](const PixelOpTable& t, uint8_t* d, const uint8_t* s, const uint8_t*, size_t n) {
                         t.AlphaOverTwoFactors(d, s, f, g, n);
                       }});
  return calls;
}

// A set of operations to test: the level, and whether the AVX2 bodies run.
struct Variant {
  // Passed to PixelOpsOfLevel; level 1 is the older set.
  int level;
  bool avx2;
};

// Lets googletest print a Variant in failure messages.
void PrintTo(const Variant& v, std::ostream* os) { *os << "level " << v.level << (v.avx2 ? " avx2" : ""); }

std::string VariantName(const ::testing::TestParamInfo<Variant>& info) {
  // Gives Older, Sse or SseAvx2; any level other than 1 is named Sse.
  return std::string(info.param.level == 1 ? "Older" : "Sse") + (info.param.avx2 ? "Avx2" : "");
}

// The older set has no AVX2 bodies.
const Variant VARIANTS[] = {{1, false}, {3, false}, {3, true}};

// Why this build or processor cannot run a variant, or null.
const char* MissingFor(const Variant& v) {
  // Levels 2 and 3 need the SSE set compiled into this build.
  if (v.level >= 2 && !HasSsePixelOps()) return "no SSE set in this build";
  if (v.avx2 && !HasAvx2PixelOps()) return "the processor has no AVX2";
  return nullptr;
}

class PixelOpsTest : public ::testing::TestWithParam<Variant> {
 protected:
  // Resets the engine first so global state left by other tests does not reach these.
  void SetUp() override {
    ResetEngine();
    // A ramp with both skipped (0, 1, negative) and drawn weights.
    for (int i = 0; i < 256; ++i) RuleRampTable[i] = i < 40 ? (i % 3) - 1 : (i * 300) / 256 - 20;
    // The last entry takes the layer outright.
    RuleRampTable[255] = 256;
    if (const char* missing = MissingFor(GetParam())) GTEST_SKIP() << missing;
    table_ = PixelOpsOfLevel(GetParam().level, GetParam().avx2);
    // Levels 2 and 3 both use the SSE rules.
    ref_ = GetParam().level >= 2 ? Ref<true>::Table() : Ref<false>::Table();
  }
  void TearDown() override { ResetEngine(); }

  // Runs call on copies of the same buffers with the table and with the
  // reference; the spans and their guards must match byte for byte.
  void Check(const NamedCall& c, const Buffer& d, const Buffer& s, const Buffer& m, size_t n, size_t dAt,
             const std::string& where) {
    // Two identical copies at the same offset; the original buffers stay untouched for the next
    // call.
    Buffer d1(d, dAt), d2(d, dAt);
    c.call(table_, d1.span, s.span, m.span, n);
    c.call(ref_, d2.span, s.span, m.span, n);
    const auto got = d1.Bytes(), want = d2.Bytes();
    if (got != want) {
      // The guards hold equal bytes, so the first difference is reported relative to the span
      // start: negative means before it, n or more means after it.
      size_t i = 0;
      while (got[i] == want[i]) ++i;
      ADD_FAILURE() << c.name << " " << where << ": byte " << static_cast<long>(i) - static_cast<long>(Buffer::GUARD)
                    << " is " << int(got[i]) << ", want " << int(want[i]);
    }
  }

  PixelOpTable table_{};
  PixelOpTable ref_{};
};

TEST_P(PixelOpsTest, RandomRowsMatchTheReference) {
  // A fixed seed per level makes each failure repeatable.
  std::mt19937 rng(1234 + GetParam().level);
  const auto calls = SpanCalls();
  for (size_t width = 0; width <= 67; ++width) {
    for (size_t extra : {0, 1, 3}) {
      // Partial-pixel tails of 1 and 3 bytes are added only for widths divisible by 5.
      if (extra != 0 && width % 5 != 0) continue;
      const size_t n = 4 * width + extra;
      for (size_t dAt : {0, 4}) {
        // Layer offsets 0, 4 and 8 put the layer both in and out of step with the destination's
        // alignment.
        for (size_t sAt : {0, 4, 8}) {
          Buffer d(n, dAt), s(n, sAt), m(n, 0);
          d.Randomise(rng);
          s.Randomise(rng);
          m.Randomise(rng);
          for (const auto& c : calls) {
            Check(c, d, s, m, n, dAt,
                  "width " + std::to_string(width) + "+" + std::to_string(extra) + " at " + std::to_string(dAt));
            // Stops at the first mismatch so the log shows one failure.
            if (HasFailure()) return;
          }
        }
      }
    }
  }
}

// All 65536 (layer, destination) pairs in every byte position, once as one
// span of blocks and once as 4-byte spans (scalar and head forms).
TEST_P(PixelOpsTest, AllBytePairs) {
  // Byte i holds destination i mod 256 and layer i / 256, so each of the 65536 (layer,
  // destination) pairs occurs once; the mask is (7i) >> 8.
  const size_t n = 65536;
  const auto calls = SpanCalls();
  for (size_t dAt : {0, 4}) {
    Buffer d(n, dAt), s(n, 0), m(n, 0);
    for (size_t i = 0; i < n; ++i) {
      d.span[i] = static_cast<uint8_t>(i & 255);
      s.span[i] = static_cast<uint8_t>(i >> 8);
      m.span[i] = static_cast<uint8_t>((i * 7) >> 8);
    }
    for (const auto& c : calls) {
      Check(c, d, s, m, n, dAt, "one span at " + std::to_string(dAt));
      Buffer d1(d, dAt), d2(d, dAt);
      // Four bytes never fill an 8-byte block, so only the head and scalar forms run. The start of
      // each span alternates between the two 4-mod-8 positions.
      for (size_t i = 0; i < n; i += 4) {
        c.call(table_, d1.span + i, s.span + i, m.span + i, 4);
        c.call(ref_, d2.span + i, s.span + i, m.span + i, 4);
      }
      EXPECT_TRUE(d1.Bytes() == d2.Bytes()) << c.name << " in 4-byte spans at " << dAt;
      if (HasFailure()) return;
    }
  }
}

// Pixel pairs for the alpha forms: every (layer alpha, destination alpha)
// with colour pairs spread over the byte range.
TEST_P(PixelOpsTest, AllAlphaPairs) {
  // Pixel i has destination alpha i mod 256 and layer alpha i / 256, covering all 65536 alpha
  // pairs; the colours are random.
  const size_t n = 4 * 65536;
  const auto calls = SpanCalls();
  std::mt19937 rng(99);
  Buffer d(n, 0), s(n, 0), m(n, 0);
  m.Randomise(rng);
  for (size_t i = 0; i < 65536; ++i) {
    for (int c = 0; c < 3; ++c) {
      d.span[4 * i + c] = static_cast<uint8_t>(rng());
      s.span[4 * i + c] = static_cast<uint8_t>(rng());
    }
    d.span[4 * i + 3] = static_cast<uint8_t>(i & 255);
    s.span[4 * i + 3] = static_cast<uint8_t>(i >> 8);
  }
  for (const auto& c : calls) Check(c, d, s, m, n, 0, "alpha pairs");
}

TEST_P(PixelOpsTest, Downsample2x2MatchesTheReference) {
  std::mt19937 rng(7);
  for (size_t pixels = 0; pixels <= 67; ++pixels) {
    // The pixels % 3 padding makes the row stride differ from 2 * pixels.
    const size_t row = 2 * pixels + (pixels % 3);
    // The output offset alternates between 0 and 4 with the parity of pixels.
    Buffer src(4 * row * 2, 4), d(4 * pixels, pixels % 2 * 4);
    src.Randomise(rng);
    d.Randomise(rng);
    Buffer d1(d, pixels % 2 * 4), d2(d, pixels % 2 * 4);
    table_.Downsample2x2(d1.span, src.span, row, pixels);
    ref_.Downsample2x2(d2.span, src.span, row, pixels);
    ASSERT_TRUE(d1.Bytes() == d2.Bytes()) << pixels << " pixels";
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, PixelOpsTest, ::testing::ValuesIn(VARIANTS), VariantName);

// ---------------------------------------------------------------- facts

TEST(PixelOpLevel, FollowsFlagsAndSettings) {
  struct Case {
    uint8_t sse, sse2;
    int32_t sseSetting, sse2Setting, level;
  };
  // The rows expect level 3 whenever both the sse2 flag and its setting are on, whatever the sse
  // values are. They expect level 2 when only the sse flag and setting are on, and level 1
  // otherwise.
  const Case cases[] = {
      {1, 1, 1, 1, 3}, {1, 1, 0, 1, 3}, {1, 1, 1, 0, 2}, {1, 1, 0, 0, 1},
      {1, 0, 1, 1, 2}, {0, 0, 1, 1, 1}, {0, 1, 0, 1, 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChoosePixelOpLevel(c.sse, c.sse2, c.sseSetting, c.sse2Setting), c.level)
        << int(c.sse) << int(c.sse2) << c.sseSetting << c.sse2Setting;
}

TEST(PixelOpLevel, InstallReadsTheSettings) {
  DetectCpuFeatures();
  if (!g_cpuFeatures.sse2 || !HasSsePixelOps()) GTEST_SKIP() << "no SSE2";
  // Turning off only the sse setting still leaves level 3, as in the second row above.
  g_engineSettings.sseKernels = 0;
  InstallPixelOps();
  EXPECT_EQ(g_pixelOpLevel, 3);
  EXPECT_EQ(g_pixelOps.BlendAlpha, PixelOpsOfLevel(3).BlendAlpha);
  // The wide bodies wherever the processor runs them.
  EXPECT_EQ(g_pixelOps.BlendAlphaOpacity, PixelOpsOfLevel(3, HasAvx2PixelOps()).BlendAlphaOpacity);
  EXPECT_EQ(g_cpuFeatures.avx2 != 0, HasAvx2PixelOps());
  EXPECT_EQ(g_avx2Kernels != 0, HasAvx2PixelOps());
  // With both settings off, the install falls back to the older set.
  g_engineSettings.sse2Kernels = 0;
  InstallPixelOps();
  EXPECT_EQ(g_pixelOpLevel, 1);
  EXPECT_EQ(g_pixelOps.BlendAlpha, PixelOpsOfLevel(1).BlendAlpha);
  EXPECT_EQ(g_avx2Kernels, 0);  // the older set runs no AVX2 bodies
  // Restores the settings changed above so later tests start from the defaults.
  ResetEngine();
}

TEST(CpuFeatures, DecodesTheNamedBits) {
  // Decodes four fixed register words and checks the resulting flags one by one.
  const CpuFeatures f = DecodeCpuFeatures(1u << 23 | 1u << 26, 1u << 9 | 1u << 20, 1u << 31, 1u << 11);
  EXPECT_EQ(f.mmx, 1);
  EXPECT_EQ(f.sse, 0);
  EXPECT_EQ(f.sse2, 1);
  EXPECT_EQ(f.sse3, 0);
  EXPECT_EQ(f.ssse3, 1);
  EXPECT_EQ(f.sse41, 0);
  EXPECT_EQ(f.sse42, 1);
  EXPECT_EQ(f.amd3dNow, 1);
  EXPECT_EQ(f.amd3dNowExt, 0);
  EXPECT_EQ(f.sse4a, 0);
  EXPECT_EQ(f.xop, 1);
#if defined(__x86_64__)
  DetectCpuFeatures();
  EXPECT_EQ(g_cpuFeatures.sse2, 1);  // every x86-64 processor has it
#endif
}

class PixelOpsFacts : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override {
    ResetEngine();
    if (const char* missing = MissingFor(GetParam())) GTEST_SKIP() << missing;
    t_ = PixelOpsOfLevel(GetParam().level, GetParam().avx2);
  }
  void TearDown() override { ResetEngine(); }
  PixelOpTable t_{};
};

TEST_P(PixelOpsFacts, BlendOpacityEnds) {
  // Aligned to 32, so spans start on an 8-byte boundary and the SSE head does nothing.
  alignas(32) uint8_t d[16], s[16];
  for (int i = 0; i < 16; ++i) d[i] = 1, s[i] = 2;
  // a = 256 copies the layer, giving 2; then a = 0 below leaves it unchanged.
  t_.BlendOpacity(d, s, 256, 16);
  EXPECT_EQ(d[0], 2);
  t_.BlendOpacity(d, s + 0, 0, 16);
  EXPECT_EQ(d[15], 2);
  for (int i = 0; i < 16; ++i) d[i] = 1;
  t_.BlendOpacity(d, s, 128, 12);                  // one block of 8 and a 4-byte remainder
  EXPECT_EQ(d[0], GetParam().level == 1 ? 1 : 2);  // (1 >> 1) + (2 >> 1) or (1 + 2 + 1) >> 1
  EXPECT_EQ(d[8], 1);                              // 1 + floor(1 * 128 / 256)
}

TEST_P(PixelOpsFacts, FillPixelsWritesWholePixelsOnly) {
  alignas(32) uint8_t d[16] = {};
  // 12 bytes are three pixels; byte 0 gets the lowest byte of the colour.
  t_.FillPixels(d, 12, 0x11223344u);
  EXPECT_EQ(d[0], 0x44);
  EXPECT_EQ(d[11], 0x11);
  EXPECT_EQ(d[12], 0);
  std::memset(d, 0, sizeof d);
  // 15 bytes still hold three whole pixels, so bytes 12..14 stay 0.
  t_.FillPixels(d, 15, 0x11223344u);
  EXPECT_EQ(d[11], 0x11);
  EXPECT_EQ(d[12], 0);
}

TEST_P(PixelOpsFacts, MultiplyTailDividesBy255) {
  // Six bytes are one whole pixel plus two tail bytes, which take the two formulas.
  alignas(32) uint8_t d[6] = {254, 254, 254, 254, 254, 254}, s[6] = {127, 127, 127, 127, 127, 127};
  t_.Multiply(d, s, 6);
  EXPECT_EQ(d[0], 127);  // 254 * 128 / 256
  EXPECT_EQ(d[5], 126);  // 254 * 127 / 255
}

TEST_P(PixelOpsFacts, AlphaOverOntoEmpty) {
  // The second pixel has both alphas at 0: the union is 0, so Division gives weight 0 and the
  // colour stays.
  alignas(32) uint8_t d[8] = {10, 20, 30, 0, 10, 20, 30, 0};
  const uint8_t s[8] = {200, 100, 50, 90, 200, 100, 50, 0};
  t_.AlphaOver(d, s, 8);
  EXPECT_EQ(d[0], 200);
  EXPECT_EQ(d[1], 100);
  EXPECT_EQ(d[2], 50);
  EXPECT_EQ(d[3], 90);
  EXPECT_EQ(d[4], 10);  // both alphas 0: weight 0
  EXPECT_EQ(d[7], 0);
}

// Half opacity onto an empty pixel: the new alpha (127) is below the layer's,
// so the unlimited step would reach -1 and wrap to white.
TEST_P(PixelOpsFacts, AlphaOverOpacityStaysInRange) {
  alignas(32) uint8_t d[4] = {128, 128, 128, 0};
  const uint8_t s[4] = {0, 0, 0, 255};
  t_.AlphaOverOpacity(d, s, 128, 4);
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[3], 127);
}

// The single step of g = 1 truncates to -255 against a union alpha of 0 and must clamp rather than
// wrap.
TEST_P(PixelOpsFacts, AlphaOverTwoFactorsStaysInRange) {
  alignas(32) uint8_t d[4] = {1, 1, 1, 0};
  const uint8_t s[4] = {0, 0, 0, 255};
  t_.AlphaOverTwoFactors(d, s, 256, 1, 4);
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[3], 0);
}

INSTANTIATE_TEST_SUITE_P(Sets, PixelOpsFacts, ::testing::ValuesIn(VARIANTS), VariantName);

TEST(PixelTables, ProductAndDivisionEntries) {
  // Spot checks of the shared tables at their ends and at a negative quotient that truncates
  // toward zero.
  EXPECT_EQ(ProductTable[256][255 + 256], 257);
  EXPECT_EQ(ProductTable[255][255 - 255], -255);
  EXPECT_EQ(ProductTable[100][255 - 3], -1);  // trunc(-300 / 255)
  EXPECT_EQ(ProductTable256[100][255 - 3], -1);
  EXPECT_EQ(ProductTable256[1][255 + 255], 0);
  EXPECT_EQ(DivisionTable[1][255], 65280);
  // A zero first index gives 0, like Division in the references.
  EXPECT_EQ(DivisionTable[0][200], 0);
  EXPECT_EQ(DivisionTable[3][2], 170);
}

TEST(AllocateZeroed, ClearsTheBlock) {
  // Includes size 0, which must still return a non-null block.
  for (size_t size : {0, 1, 7, 33, 4096}) {
    auto* p = static_cast<uint8_t*>(AllocateZeroed(size));
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0);
    // Blocks are released with std::free.
    std::free(p);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// Defined under the GCC-style macro or, where __has_feature exists, under the address-sanitizer
// feature.
#define VT_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VT_UNDER_ASAN 1
#endif
#endif

TEST(AllocateZeroed, FailureGivesNull) {
#if defined(VT_UNDER_ASAN)
  GTEST_SKIP() << "the address sanitizer stops on impossible allocations";
#else
  // A volatile size forces the value to be read at run time; a request this close to the maximum
  // cannot be met.
  volatile size_t huge = ~size_t{0} - 64;
  EXPECT_EQ(AllocateZeroed(huge), nullptr);
#endif
}

}  // namespace
}  // namespace vt
