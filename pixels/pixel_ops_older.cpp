// The older set (level 1): blocks of 8 bytes from the start of the span, no
// alignment head, and the scalar form for the bytes after the last block.
// Written as plain loops; only the results of the set matter.
#include "pixels/pixel_ops_internal.h"
#include "pixels/pixel_tables.h"

namespace vt::pixops {

void OlderBlendOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count) {
  OlderCrossfade(dst, dst, layer, opacity, count);
}

// Blocks: (d (256 - A) + s (A + 1)) >> 8 on all four bytes; the last odd
// pixel: d + floor((s - d)(A + 1) / 256) on B, G, R.
void OlderBlendAlpha(uint8_t* dst, const uint8_t* layer, int32_t, size_t count) {
  const SpanSplit sp = SplitBlocks(count);
  size_t start = 0;
#if defined(VT_PIXEL_SSE2)
  ForBlocks(dst, dst, layer, sp.body, [](__m128i dv, __m128i sv) {
    return Widen(dv, sv, [](__m128i d16, __m128i s16) { return WeighPixels16(d16, s16, Alpha16(s16)); });
  });
  start = sp.body;
#endif
  for (size_t p = start; p < sp.body; p += 4) {
    const int a = layer[p + 3];
    for (int c = 0; c < 4; ++c)
      dst[p + c] = static_cast<uint8_t>((dst[p + c] * (256 - a) + layer[p + c] * (a + 1)) >> 8);
  }
  for (size_t p = sp.body; p + 4 <= count; p += 4) {
    const int w = layer[p + 3] + 1;
    for (int c = 0; c < 3; ++c) dst[p + c] = Lerp(dst[p + c], layer[p + c], w);
  }
}

// f = floor(a A / 256). Blocks: (d (256 - f) + s (f + 1)) >> 8 on all four
// bytes; the last odd pixel: floor(d (256 - f) / 256) + floor(s (f + 1) / 256)
// on B, G, R.
void OlderBlendAlphaOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count) {
  const SpanSplit sp = SplitBlocks(count);
  size_t start = 0;
#if defined(VT_PIXEL_SSE2)
  if (opacity >= 0 && opacity <= 256) {
    const __m128i op = _mm_set1_epi16(static_cast<int16_t>(opacity));
    ForBlocks(dst, dst, layer, sp.body, [op](__m128i dv, __m128i sv) {
      return Widen(dv, sv, [op](__m128i d16, __m128i s16) {
        return WeighPixels16(d16, s16, _mm_srli_epi16(_mm_mullo_epi16(Alpha16(s16), op), 8));
      });
    });
    start = sp.body;
  }
#endif
  for (size_t p = start; p < sp.body; p += 4) {
    const int f = Floor256(opacity * layer[p + 3]);
    for (int c = 0; c < 4; ++c)
      dst[p + c] = static_cast<uint8_t>((dst[p + c] * (256 - f) + layer[p + c] * (f + 1)) >> 8);
  }
  for (size_t p = sp.body; p + 4 <= count; p += 4) {
    const int f = Floor256(opacity * layer[p + 3]);
    for (int c = 0; c < 3; ++c)
      dst[p + c] = static_cast<uint8_t>(Floor256(dst[p + c] * (256 - f)) + Floor256(layer[p + c] * (f + 1)));
  }
}

// Per pixel, the ramp weight of the mask's blue byte; weights of 1 or less
// leave the pixel alone. Progress and softness are already in the ramp.
// d - floor((d - s) w / 256) == (d (256 - w) + s w + 255) >> 8, and a weight
// of 0 gives d, so skipped pixels and the alpha byte take weight 0 in the
// vector form.
static inline void RulePixel(uint8_t* d, const uint8_t* s, int w) {
  if (w <= 1) return;
  for (int c = 0; c < 3; ++c) d[c] = LerpDown(d[c], s[c], w);
}

void OlderBlendRule(uint8_t* dst, const uint8_t* layer, const uint8_t* mask, int32_t, int32_t, size_t count) {
  size_t p = 0;
#if defined(VT_PIXEL_SSE2)
  const __m128i full = _mm_set1_epi16(256);
  const __m128i round = _mm_set1_epi16(255);
  auto blend = [&](__m128i d16, __m128i s16, __m128i w) {
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(full, w)), _mm_mullo_epi16(s16, w));
    return _mm_srli_epi16(_mm_add_epi16(sum, round), 8);
  };
  for (; p + 16 <= count; p += 16) {
    int w[4];
    bool inRange = true;
    for (int k = 0; k < 4; ++k) {
      w[k] = RuleRampTable[mask[p + 4 * k]];
      if (w[k] <= 1) w[k] = 0;
      inRange = inRange && w[k] <= 256;
    }
    if (!inRange) {
      for (int k = 0; k < 4; ++k) RulePixel(dst + p + 4 * k, layer + p + 4 * k, RuleRampTable[mask[p + 4 * k]]);
      continue;
    }
    if ((w[0] | w[1] | w[2] | w[3]) == 0) continue;
    const __m128i w01 =
        _mm_set_epi16(0, static_cast<int16_t>(w[1]), static_cast<int16_t>(w[1]), static_cast<int16_t>(w[1]), 0,
                      static_cast<int16_t>(w[0]), static_cast<int16_t>(w[0]), static_cast<int16_t>(w[0]));
    const __m128i w23 =
        _mm_set_epi16(0, static_cast<int16_t>(w[3]), static_cast<int16_t>(w[3]), static_cast<int16_t>(w[3]), 0,
                      static_cast<int16_t>(w[2]), static_cast<int16_t>(w[2]), static_cast<int16_t>(w[2]));
    const __m128i dv = Load16(dst + p), sv = Load16(layer + p);
    Store16(dst + p, _mm_packus_epi16(blend(Lo16(dv), Lo16(sv), w01), blend(Hi16(dv), Hi16(sv), w23)));
  }
#endif
  for (; p + 4 <= count; p += 4) RulePixel(dst + p, layer + p, RuleRampTable[mask[p]]);
}

void OlderCrossfade(uint8_t* out, const uint8_t* first, const uint8_t* second, int32_t position, size_t count) {
  const SpanSplit sp = SplitBlocks(count);
  size_t i = 0;
#if defined(VT_PIXEL_SSE2)
  if (position >= 0 && position <= 256) {
    if (position == 128) {
      ForBlocks(out, first, second, sp.body, HalfSumBlock);
    } else {
      const __m128i t = _mm_set1_epi16(static_cast<int16_t>(position));
      const __m128i it = _mm_set1_epi16(static_cast<int16_t>(256 - position));
      ForBlocks(out, first, second, sp.body, [t, it](__m128i x, __m128i y) { return LerpBlock(x, y, t, it); });
    }
    i = sp.body;
  }
#endif
  if (position == 128) {
    for (; i < sp.body; ++i) out[i] = static_cast<uint8_t>((first[i] >> 1) + (second[i] >> 1));
  } else {
    for (; i < sp.body; ++i) out[i] = static_cast<uint8_t>((second[i] * position + first[i] * (256 - position)) >> 8);
  }
  for (; i < count; ++i) out[i] = Lerp(first[i], second[i], position);
}

// Every pixel: d + floor((min(s + d, 255) - d)(A + 1) / 256) on B, G, R.
void OlderAddSaturateAlpha(uint8_t* dst, const uint8_t* layer, int32_t, size_t count) {
  for (size_t p = 0; p + 4 <= count; p += 4) {
    const int w = layer[p + 3] + 1;
    for (int c = 0; c < 3; ++c) {
      const int d = dst[p + c];
      dst[p + c] = static_cast<uint8_t>(d + Floor256((Min(layer[p + c] + d, 255) - d) * w));
    }
  }
}

// Every pixel, f = floor(a (A + 1) / 256): d + floor((min(s + d, 255) - d) f / 256)
// on B, G, R.
void OlderAddSaturateAlphaOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count) {
  for (size_t p = 0; p + 4 <= count; p += 4) {
    const int f = Floor256(opacity * (layer[p + 3] + 1));
    for (int c = 0; c < 3; ++c) {
      const int d = dst[p + c];
      dst[p + c] = static_cast<uint8_t>(d + Floor256((Min(layer[p + c] + d, 255) - d) * f));
    }
  }
}

// The floor of the mean of the 2x2 block, per channel.
void OlderDownsample2x2(uint8_t* dst, const uint8_t* src, size_t srcRowPixels, size_t dstPixels) {
  const uint8_t* below = src + 4 * srcRowPixels;
  for (size_t i = 0; i < dstPixels; ++i) {
    for (int c = 0; c < 4; ++c) {
      const int sum = src[8 * i + c] + src[8 * i + 4 + c] + below[8 * i + c] + below[8 * i + 4 + c];
      dst[4 * i + c] = static_cast<uint8_t>(sum >> 2);
    }
  }
}

}  // namespace vt::pixops
