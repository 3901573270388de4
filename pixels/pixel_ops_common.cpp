// Operations that give the same bytes in both sets. Where the block form and
// the scalar form agree, the whole span runs in vectors with a scalar tail;
// where they differ, the split into 8-byte blocks and remainder is kept.
#include <cstring>

#include "pixels/pixel_ops_internal.h"
#include "pixels/pixel_tables.h"

namespace vt::pixops {

void ClearBytes(uint8_t* dst, size_t count) { std::memset(dst, 0, count); }

void FillBytes(uint8_t* dst, size_t count, uint8_t value) { std::memset(dst, value, count); }

void FillPixels(uint8_t* dst, size_t count, uint32_t colour) {
  const size_t pixels = count / 4;
  uint8_t bytes[4];
  for (int k = 0; k < 4; ++k) bytes[k] = static_cast<uint8_t>(colour >> (8 * k));
  size_t i = 0;
#if defined(VT_PIXEL_SSE2)
  const __m128i v = _mm_set1_epi32(static_cast<int32_t>(colour));
  for (; i + 4 <= pixels; i += 4) Store16(dst + 4 * i, v);
#endif
  for (; i < pixels; ++i) std::memcpy(dst + 4 * i, bytes, 4);
}

void CopyBytes(uint8_t* dst, const uint8_t* src, size_t count) {
  if (count != 0) std::memmove(dst, src, count);
}

// Runs a per-byte operation whose block and scalar forms agree.
template <class V, class S>
static void PerByte(uint8_t* d, const uint8_t* s, size_t n, [[maybe_unused]] V v, S scalar) {
  size_t i = 0;
#if defined(VT_PIXEL_SSE2)
  const size_t body = n & ~size_t{7};
  ForBlocks(d, d, s, body, v);
  i = body;
#endif
  for (; i < n; ++i) d[i] = scalar(d[i], s[i]);
}

void AddSaturate(uint8_t* dst, const uint8_t* layer, size_t count) {
  PerByte(
      dst, layer, count, [](auto d, auto s) { return _mm_adds_epu8(d, s); },
      [](int d, int s) { return static_cast<uint8_t>(Min(s + d, 255)); });
}

void SubtractSaturate(uint8_t* dst, const uint8_t* layer, size_t count) {
  PerByte(
      dst, layer, count, [](auto d, auto s) { return _mm_subs_epu8(s, d); },
      [](int d, int s) { return static_cast<uint8_t>(Max(s - d, 0)); });
}

void Lighten(uint8_t* dst, const uint8_t* layer, size_t count) {
  PerByte(
      dst, layer, count, [](auto d, auto s) { return _mm_max_epu8(d, s); },
      [](int d, int s) { return static_cast<uint8_t>(Max(s, d)); });
}

void Darken(uint8_t* dst, const uint8_t* layer, size_t count) {
  PerByte(
      dst, layer, count, [](auto d, auto s) { return _mm_min_epu8(d, s); },
      [](int d, int s) { return static_cast<uint8_t>(Min(s, d)); });
}

void LinearBurn(uint8_t* dst, const uint8_t* layer, size_t count) {
  // s - (255 - d), saturating at 0.
  PerByte(
      dst, layer, count, [](auto d, auto s) { return _mm_subs_epu8(s, _mm_xor_si128(d, _mm_set1_epi8(-1))); },
      [](int d, int s) { return static_cast<uint8_t>(Max(0, s + d - 255)); });
}

void LinearLight(uint8_t* dst, const uint8_t* layer, size_t count) {
  PerByte(
      dst, layer, count,
      [](auto d, auto s) {
        return Widen(d, s, [](__m128i d16, __m128i s16) {
          return _mm_sub_epi16(_mm_add_epi16(d16, _mm_add_epi16(s16, s16)), _mm_set1_epi16(256));
        });
      },
      [](int d, int s) { return Clamp255(d + 2 * s - 256); });
}

// Block: min(255, d + floor(s a / 256)); remainder:
// d + floor(a (min(s + d, 255) - d) / 256). Opacity 0..256.
void AddSaturateOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count) {
  const SpanSplit sp = SplitBlocks(count);
  size_t i = 0;
#if defined(VT_PIXEL_SSE2)
  const __m128i a = _mm_set1_epi16(static_cast<int16_t>(opacity));
  ForBlocks(dst, dst, layer, sp.body, [a](__m128i d, __m128i s) {
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(Lo16(s), a), 8);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(Hi16(s), a), 8);
    return _mm_adds_epu8(d, _mm_packus_epi16(lo, hi));
  });
  i = sp.body;
#else
  for (; i < sp.body; ++i) dst[i] = static_cast<uint8_t>(Min(255, dst[i] + Floor256(layer[i] * opacity)));
#endif
  for (; i < count; ++i) {
    const int d = dst[i];
    dst[i] = static_cast<uint8_t>(d + Floor256(opacity * (Min(layer[i] + d, 255) - d)));
  }
}

// Whole pixels: floor(d (s + 1) / 256); trailing 1..3 bytes: floor(s d / 255).
void Multiply(uint8_t* dst, const uint8_t* layer, size_t count) {
  const size_t whole = count & ~size_t{3};
  size_t i = 0;
#if defined(VT_PIXEL_SSE2)
  const size_t body = count & ~size_t{7};
  const __m128i one = _mm_set1_epi16(1);
  ForBlocks(dst, dst, layer, body, [one](__m128i d, __m128i s) {
    return Widen(d, s, [one](__m128i d16, __m128i s16) {
      return _mm_srli_epi16(_mm_mullo_epi16(d16, _mm_add_epi16(s16, one)), 8);
    });
  });
  i = body;
#endif
  for (; i < whole; ++i) dst[i] = static_cast<uint8_t>((dst[i] * (layer[i] + 1)) >> 8);
  for (; i < count; ++i) dst[i] = static_cast<uint8_t>(layer[i] * dst[i] / 255);
}

// Block: min(255, d + max(0, s - floor(d (s + 1) / 256))); remainder:
// s + d - floor(s d / 255).
void Screen(uint8_t* dst, const uint8_t* layer, size_t count) {
  const SpanSplit sp = SplitBlocks(count);
  size_t i = 0;
#if defined(VT_PIXEL_SSE2)
  const __m128i one = _mm_set1_epi16(1);
  ForBlocks(dst, dst, layer, sp.body, [one](__m128i d, __m128i s) {
    return Widen(d, s, [one](__m128i d16, __m128i s16) {
      const __m128i t = _mm_srli_epi16(_mm_mullo_epi16(d16, _mm_add_epi16(s16, one)), 8);
      return _mm_add_epi16(d16, _mm_subs_epu16(s16, t));
    });
  });
  i = sp.body;
#else
  for (; i < sp.body; ++i) {
    const int d = dst[i], s = layer[i];
    dst[i] = static_cast<uint8_t>(Min(255, d + Max(0, s - ((d * (s + 1)) >> 8))));
  }
#endif
  for (; i < count; ++i) {
    const int d = dst[i], s = layer[i];
    dst[i] = static_cast<uint8_t>(s + d - s * d / 255);
  }
}

// d + floor(a (S - d) / 256) with S the screen value; S - d = s - floor(s d / 255)
// lies in 0..255, and floor(x / 255) == (x + 1 + (x >> 8)) >> 8 for x up to
// 255 * 255, so the vector form is exact.
void ScreenOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count) {
  size_t i = 0;
#if defined(VT_PIXEL_SSE2)
  if (opacity >= 0 && opacity <= 256) {
    const __m128i a = _mm_set1_epi16(static_cast<int16_t>(opacity));
    const __m128i one = _mm_set1_epi16(1);
    const size_t body = count & ~size_t{7};
    ForBlocks(dst, dst, layer, body, [a, one](__m128i d, __m128i s) {
      return Widen(d, s, [a, one](__m128i d16, __m128i s16) {
        const __m128i x = _mm_mullo_epi16(s16, d16);
        const __m128i q = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
        return _mm_add_epi16(d16, _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(s16, q), a), 8));
      });
    });
    i = body;
  }
#endif
  for (; i < count; ++i) {
    const int d = dst[i], s = layer[i];
    const int screen = s + d - s * d / 255;
    dst[i] = static_cast<uint8_t>(d + Floor256(opacity * (screen - d)));
  }
}

// Factors outside 0..256 would index the division table out of its rows.
static int32_t ClampFactor(int32_t f) { return f < 0 ? 0 : (f > 256 ? 256 : f); }

// Alpha-over on straight alpha. The new alpha N is stored; the colour moves
// toward the layer by the layer's share of N.
void AlphaOver(uint8_t* dst, const uint8_t* layer, size_t count) {
  for (size_t p = 0; p + 4 <= count; p += 4) {
    uint8_t* d = dst + p;
    const uint8_t* s = layer + p;
    const int dA = d[3], sA = s[3];
    const int n = dA + sA - dA * sA / 255;
    const int w = DivisionTable[n][sA];
    for (int c = 0; c < 3; ++c) d[c] = Lerp(d[c], s[c], w);
    d[3] = static_cast<uint8_t>(n);
  }
}

// With an opacity the layer's share can exceed the new alpha (N < sA), which
// would push the colour out of 0..255; it is limited to that range.
void AlphaOverOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count) {
  opacity = ClampFactor(opacity);
  for (size_t p = 0; p + 4 <= count; p += 4) {
    uint8_t* d = dst + p;
    const uint8_t* s = layer + p;
    const int dA = d[3], sA = s[3];
    const int n = dA + Floor256(opacity * (sA - dA * sA / 255));
    const int64_t w = static_cast<int64_t>(opacity) * DivisionTable[n][sA];
    for (int c = 0; c < 3; ++c) {
      const int64_t step = ((s[c] - d[c]) * w) >> 16;
      d[c] = Clamp255(static_cast<int>(d[c] + step));
    }
    d[3] = static_cast<uint8_t>(n);
  }
}

void AlphaOverScaled(uint8_t* dst, const uint8_t* layer, int32_t dstFactor, size_t count) {
  dstFactor = ClampFactor(dstFactor);
  for (size_t p = 0; p + 4 <= count; p += 4) {
    uint8_t* d = dst + p;
    const uint8_t* s = layer + p;
    const int dA = Floor256(dstFactor * d[3]);
    const int sA = s[3];
    const int n = dA + sA - dA * sA / 255;
    const int w = DivisionTable[n][sA];
    for (int c = 0; c < 3; ++c) d[c] = Lerp(d[c], s[c], w);
    d[3] = static_cast<uint8_t>(n);
  }
}

// The colour step trunc(floor((s - d) g / 256) sA / (N + 1)) can overshoot
// when g is small and N below sA; the colour is limited to 0..255.
void AlphaOverTwoFactors(uint8_t* dst, const uint8_t* layer, int32_t dstFactor, int32_t layerFactor, size_t count) {
  dstFactor = ClampFactor(dstFactor);
  layerFactor = ClampFactor(layerFactor);
  for (size_t p = 0; p + 4 <= count; p += 4) {
    uint8_t* d = dst + p;
    const uint8_t* s = layer + p;
    const int dA = Floor256(dstFactor * d[3]);
    const int sA = s[3];
    const int n = dA + Floor256(layerFactor * (sA - Floor256(dA * (sA + 1))));
    for (int c = 0; c < 3; ++c) {
      const int q = Floor256((s[c] - d[c]) * layerFactor);
      d[c] = Clamp255(d[c] + q * sA / (n + 1));
    }
    d[3] = static_cast<uint8_t>(n);
  }
}

}  // namespace vt::pixops
