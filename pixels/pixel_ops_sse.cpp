// The SSE set (levels 2 and 3). Blocks use rounded averages, high halves of
// 16-bit products and saturating adds; slots that step the destination to
// an 8-byte boundary do so with the scalar form first. Any vector width gives
// the same bytes as 8-byte blocks, since the block forms are per byte or per
// pixel.
#include "pixels/pixel_ops_internal.h"
#include "pixels/pixel_tables.h"

#if defined(VT_PIXEL_SSE2)

namespace vt::pixops {

void SseBlendOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count) {
  const SpanSplit sp = SplitByteHead(dst, count);
  for (size_t i = 0; i < sp.head; ++i) dst[i] = Lerp(dst[i], layer[i], opacity);
  uint8_t* d = dst + sp.head;
  const uint8_t* s = layer + sp.head;
  if (opacity == 128) {
    ForBlocks(d, d, s, sp.body, [](__m128i dv, __m128i sv) { return _mm_avg_epu8(dv, sv); });
  } else {
    const __m128i a = _mm_set1_epi16(static_cast<int16_t>(opacity));
    const __m128i ia = _mm_set1_epi16(static_cast<int16_t>(256 - opacity));
    ForBlocks(d, d, s, sp.body, [a, ia](__m128i dv, __m128i sv) { return LerpBlock(dv, sv, a, ia); });
  }
  for (size_t i = sp.head + sp.body; i < count; ++i) dst[i] = Lerp(dst[i], layer[i], opacity);
}

// Head and tail pixels: d + floor((s - d) w / 256) on B, G, R.
static inline void LerpPixelRgb(uint8_t* d, const uint8_t* s, int w) {
  for (int c = 0; c < 3; ++c) d[c] = Lerp(d[c], s[c], w);
}

// Blocks: floor(s (A + 1) / 256) + floor(d (256 - A) / 256) on all four bytes.
void SseBlendAlpha(uint8_t* dst, const uint8_t* layer, int32_t, size_t count) {
  const SpanSplit sp = SplitPixelHead(dst, count);
  for (size_t p = 0; p < sp.head; p += 4) LerpPixelRgb(dst + p, layer + p, layer[p + 3] + 1);
  uint8_t* d = dst + sp.head;
  const uint8_t* s = layer + sp.head;
  const __m128i one = _mm_set1_epi16(1);
  const __m128i full = _mm_set1_epi16(256);
  ForBlocks(d, d, s, sp.body, [one, full](__m128i dv, __m128i sv) {
    return Widen(dv, sv, [one, full](__m128i d16, __m128i s16) {
      const __m128i a = Alpha16(s16);
      const __m128i sw = _mm_srli_epi16(_mm_mullo_epi16(s16, _mm_add_epi16(a, one)), 8);
      const __m128i dw = _mm_srli_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(full, a)), 8);
      return _mm_adds_epu16(sw, dw);
    });
  });
  for (size_t p = sp.head + sp.body; p + 4 <= count; p += 4) LerpPixelRgb(dst + p, layer + p, layer[p + 3] + 1);
}

// f = floor(a A / 256). Blocks: floor(d (256 - f) / 256) + floor(s (f + 1) / 256)
// on all four bytes; head and tail: d + floor((s - d)(f + 1) / 256) on B, G, R.
void SseBlendAlphaOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count) {
  const SpanSplit sp = SplitPixelHead(dst, count);
  for (size_t p = 0; p < sp.head; p += 4) LerpPixelRgb(dst + p, layer + p, Floor256(opacity * layer[p + 3]) + 1);
  uint8_t* d = dst + sp.head;
  const uint8_t* s = layer + sp.head;
  const __m128i one = _mm_set1_epi16(1);
  const __m128i full = _mm_set1_epi16(256);
  const __m128i op = _mm_set1_epi16(static_cast<int16_t>(opacity));
  ForBlocks(d, d, s, sp.body, [one, full, op](__m128i dv, __m128i sv) {
    return Widen(dv, sv, [one, full, op](__m128i d16, __m128i s16) {
      const __m128i f = _mm_srli_epi16(_mm_mullo_epi16(Alpha16(s16), op), 8);
      const __m128i sw = _mm_srli_epi16(_mm_mullo_epi16(s16, _mm_add_epi16(f, one)), 8);
      const __m128i dw = _mm_srli_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(full, f)), 8);
      return _mm_adds_epu16(sw, dw);
    });
  });
  for (size_t p = sp.head + sp.body; p + 4 <= count; p += 4)
    LerpPixelRgb(dst + p, layer + p, Floor256(opacity * layer[p + 3]) + 1);
}

// Softness 256: the older form. Otherwise 8-byte blocks weigh every byte by
// its own mask byte, w = clamp(p + p (k >> 1) - 128 k + m (k >> 1)) + 1, and
// give clamp(d + floor(s w / 256) - floor(d w / 256)); the bytes after the
// last block use the ramp table per byte.
void SseBlendRule(uint8_t* dst, const uint8_t* layer, const uint8_t* mask, int32_t progress, int32_t softness,
                  size_t count) {
  if (softness == 256) {
    OlderBlendRule(dst, layer, mask, progress, softness, count);
    return;
  }
  const SpanSplit sp = SplitBlocks(count);
  const int64_t half = softness >> 1;
  const int64_t base = static_cast<int64_t>(progress) + progress * half - 128 * static_cast<int64_t>(softness);
  size_t i = 0;
  if (half >= -32768 && half <= 32767 && base >= -(int64_t{1} << 30) && base <= (int64_t{1} << 30)) {
    // m (k >> 1) in 32-bit lanes from the low and high halves of 16-bit
    // products, plus the base, saturated to 16 bits and clamped to 0..255.
    const __m128i h = _mm_set1_epi16(static_cast<int16_t>(half));
    const __m128i b32 = _mm_set1_epi32(static_cast<int32_t>(base));
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi16(255);
    const __m128i one = _mm_set1_epi16(1);
    auto weights = [&](__m128i m16) {
      const __m128i lo = _mm_mullo_epi16(m16, h);
      const __m128i hi = _mm_mulhi_epi16(m16, h);
      const __m128i p0 = _mm_add_epi32(_mm_unpacklo_epi16(lo, hi), b32);
      const __m128i p1 = _mm_add_epi32(_mm_unpackhi_epi16(lo, hi), b32);
      const __m128i v = _mm_packs_epi32(p0, p1);
      return _mm_add_epi16(_mm_min_epi16(_mm_max_epi16(v, zero), top), one);
    };
    auto blend = [&](__m128i d16, __m128i s16, __m128i w) {
      const __m128i sw = _mm_srli_epi16(_mm_mullo_epi16(s16, w), 8);
      const __m128i dw = _mm_srli_epi16(_mm_mullo_epi16(d16, w), 8);
      return _mm_sub_epi16(_mm_add_epi16(d16, sw), dw);
    };
    for (; i + 16 <= sp.body; i += 16) {
      const __m128i dv = Load16(dst + i), sv = Load16(layer + i), mv = Load16(mask + i);
      const __m128i lo = blend(Lo16(dv), Lo16(sv), weights(Lo16(mv)));
      const __m128i hi = blend(Hi16(dv), Hi16(sv), weights(Hi16(mv)));
      Store16(dst + i, _mm_packus_epi16(lo, hi));
    }
    if (i < sp.body) {
      const __m128i dv = Load8(dst + i), sv = Load8(layer + i), mv = Load8(mask + i);
      const __m128i lo = blend(Lo16(dv), Lo16(sv), weights(Lo16(mv)));
      Store8(dst + i, _mm_packus_epi16(lo, lo));
      i += 8;
    }
  } else {
    for (; i < sp.body; ++i) {
      const int64_t v = base + mask[i] * half;
      const int w = static_cast<int>(v < 0 ? 0 : (v > 255 ? 255 : v)) + 1;
      dst[i] = Clamp255(dst[i] + Floor256(layer[i] * w) - Floor256(dst[i] * w));
    }
  }
  for (; i < count; ++i) {
    const int w = RuleRampTable[mask[i]];
    if (w > 1) dst[i] = LerpDown(dst[i], layer[i], w);
  }
}

void SseCrossfade(uint8_t* out, const uint8_t* first, const uint8_t* second, int32_t position, size_t count) {
  const SpanSplit sp = SplitBlocks(count);
  if (position == 128) {
    ForBlocks(out, first, second, sp.body, [](__m128i x, __m128i y) { return _mm_avg_epu8(x, y); });
  } else {
    const __m128i t = _mm_set1_epi16(static_cast<int16_t>(position));
    const __m128i it = _mm_set1_epi16(static_cast<int16_t>(256 - position));
    ForBlocks(out, first, second, sp.body, [t, it](__m128i x, __m128i y) { return LerpBlock(x, y, t, it); });
  }
  for (size_t i = sp.body; i < count; ++i) out[i] = Lerp(first[i], second[i], position);
}

// Blocks, per pixel weight f (from the layer alpha A): d + floor(f min(s, 255 - d) / 256)
// on all four bytes; the last odd pixel the same on B, G, R only.
template <class WeightOf16, class WeightOfAlpha>
static void AddWeighted(uint8_t* dst, const uint8_t* layer, size_t count, WeightOf16 weight16, WeightOfAlpha weight) {
  const SpanSplit sp = SplitBlocks(count);
  const __m128i top = _mm_set1_epi16(255);
  ForBlocks(dst, dst, layer, sp.body, [weight16, top](__m128i dv, __m128i sv) {
    return Widen(dv, sv, [weight16, top](__m128i d16, __m128i s16) {
      const __m128i room = _mm_min_epi16(s16, _mm_sub_epi16(top, d16));
      return _mm_add_epi16(d16, _mm_srli_epi16(_mm_mullo_epi16(room, weight16(Alpha16(s16))), 8));
    });
  });
  for (size_t p = sp.body; p + 4 <= count; p += 4) {
    const int f = weight(layer[p + 3]);
    for (int c = 0; c < 3; ++c) {
      const int d = dst[p + c];
      dst[p + c] = static_cast<uint8_t>(d + Floor256(Min(layer[p + c], 255 - d) * f));
    }
  }
}

void SseAddSaturateAlpha(uint8_t* dst, const uint8_t* layer, int32_t, size_t count) {
  const __m128i one = _mm_set1_epi16(1);
  AddWeighted(
      dst, layer, count, [one](__m128i a16) { return _mm_add_epi16(a16, one); }, [](int a) { return a + 1; });
}

// f = floor(a (A + 1) / 256); at a = 256 that is A + 1, whose product with
// the opacity would not fit 16 bits.
void SseAddSaturateAlphaOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count) {
  const __m128i one = _mm_set1_epi16(1);
  if (opacity == 256) {
    AddWeighted(
        dst, layer, count, [one](__m128i a16) { return _mm_add_epi16(a16, one); }, [](int a) { return a + 1; });
    return;
  }
  const __m128i op = _mm_set1_epi16(static_cast<int16_t>(opacity));
  AddWeighted(
      dst, layer, count,
      [one, op](__m128i a16) { return _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(a16, one), op), 8); },
      [opacity](int a) { return Floor256(opacity * (a + 1)); });
}

// avg(avg(p00, p10), avg(p01, p11)) per channel, avg rounding up.
void SseDownsample2x2(uint8_t* dst, const uint8_t* src, size_t srcRowPixels, size_t dstPixels) {
  const uint8_t* below = src + 4 * srcRowPixels;
  size_t i = 0;
  for (; i + 4 <= dstPixels; i += 4) {
    const __m128i v0 = _mm_avg_epu8(Load16(src + 8 * i), Load16(below + 8 * i));
    const __m128i v1 = _mm_avg_epu8(Load16(src + 8 * i + 16), Load16(below + 8 * i + 16));
    const __m128 f0 = _mm_castsi128_ps(v0), f1 = _mm_castsi128_ps(v1);
    const __m128i left = _mm_castps_si128(_mm_shuffle_ps(f0, f1, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i right = _mm_castps_si128(_mm_shuffle_ps(f0, f1, _MM_SHUFFLE(3, 1, 3, 1)));
    Store16(dst + 4 * i, _mm_avg_epu8(left, right));
  }
  for (; i < dstPixels; ++i) {
    for (int c = 0; c < 4; ++c) {
      const int top = (src[8 * i + c] + below[8 * i + c] + 1) >> 1;
      const int bottom = (src[8 * i + 4 + c] + below[8 * i + 4 + c] + 1) >> 1;
      dst[4 * i + c] = static_cast<uint8_t>((top + bottom + 1) >> 1);
    }
  }
}

}  // namespace vt::pixops

#endif
