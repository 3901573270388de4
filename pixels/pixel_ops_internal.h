// Shared pieces of the pixel operation sets: how a span splits into head,
// blocks and remainder, the scalar forms, and the 128-bit block driver.
#pragma once
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#define VT_PIXEL_SSE2 1
#endif

#include "pixels/pixel_ops.h"

namespace vt::pixops {

// A span of n bytes: `head` bytes of scalar form before the destination
// reaches an 8-byte boundary, `body` bytes of whole 8-byte blocks, `tail`
// bytes (n mod 8 of what is left) of scalar form.
struct SpanSplit {
  size_t head;
  size_t body;
  size_t tail;
};

inline SpanSplit SplitBlocks(size_t n) { return {0, n & ~size_t{7}, n & 7}; }

// Byte-wise head up to the boundary.
inline SpanSplit SplitByteHead(const uint8_t* dst, size_t n) {
  size_t head = (8 - (reinterpret_cast<uintptr_t>(dst) & 7)) & 7;
  if (head > n) head = n;
  const size_t rest = n - head;
  return {head, rest & ~size_t{7}, rest & 7};
}

// Pixel-wise head: whole pixels while the destination is off the boundary
// (one pixel for a 4-aligned row; a row that is not 4-aligned never reaches
// the boundary and runs wholly in scalar form).
inline SpanSplit SplitPixelHead(const uint8_t* dst, size_t n) {
  size_t head = 0;
  while (((reinterpret_cast<uintptr_t>(dst) + head) & 7) != 0 && n - head >= 4) head += 4;
  const size_t rest = n - head;
  if ((reinterpret_cast<uintptr_t>(dst) + head) & 7) return {head, 0, rest};
  return {head, rest & ~size_t{7}, rest & 7};
}

// floor(x / 256) for signed x (arithmetic shift).
inline int Floor256(int x) { return x >> 8; }
// d + floor((s - d) w / 256)
inline uint8_t Lerp(int d, int s, int w) { return static_cast<uint8_t>(d + Floor256((s - d) * w)); }
// d - floor((d - s) w / 256)
inline uint8_t LerpDown(int d, int s, int w) { return static_cast<uint8_t>(d - Floor256((d - s) * w)); }
inline int Min(int a, int b) { return a < b ? a : b; }
inline int Max(int a, int b) { return a > b ? a : b; }
inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

#if defined(VT_PIXEL_SSE2)
inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline void Store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
inline __m128i Lo16(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i Hi16(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
// Each pixel's alpha (16-bit lane 3 of each group of four) in all its lanes.
inline __m128i Alpha16(__m128i px16) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, 0xFF), 0xFF); }

// Runs v(d, s) over `bytes` (a multiple of 8) bytes: 16 at a time, then one
// 8-byte block in the low half of a register.
template <class V>
inline void ForBlocks(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t bytes, V v) {
  size_t i = 0;
  for (; i + 16 <= bytes; i += 16) Store16(out + i, v(Load16(a + i), Load16(b + i)));
  if (i < bytes) Store8(out + i, v(Load8(a + i), Load8(b + i)));
}

// Applies a 16-bit-lane function to both halves of a byte vector and packs
// the results back with unsigned saturation.
template <class F>
inline __m128i Widen(__m128i d, __m128i s, F f) {
  return _mm_packus_epi16(f(Lo16(d), Lo16(s)), f(Hi16(d), Hi16(s)));
}

// (s a + d (256 - a)) >> 8 == d + floor((s - d) a / 256); fits 16 bits.
inline __m128i LerpBlock(__m128i d, __m128i s, __m128i a, __m128i ia) {
  return Widen(d, s, [a, ia](__m128i d16, __m128i s16) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_mullo_epi16(d16, ia)), 8);
  });
}
// (d >> 1) + (s >> 1) per byte.
inline __m128i HalfSumBlock(__m128i d, __m128i s) {
  const __m128i low7 = _mm_set1_epi8(0x7F);
  return _mm_add_epi8(_mm_and_si128(_mm_srli_epi16(d, 1), low7), _mm_and_si128(_mm_srli_epi16(s, 1), low7));
}
// (d (256 - f) + s (f + 1)) >> 8 on all four bytes, f per pixel in 16-bit
// lanes; at most 255 * 257, so it fits 16 bits.
inline __m128i WeighPixels16(__m128i d16, __m128i s16, __m128i f) {
  const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(_mm_set1_epi16(256), f)),
                                    _mm_mullo_epi16(s16, _mm_add_epi16(f, _mm_set1_epi16(1))));
  return _mm_srli_epi16(sum, 8);
}
#endif

// The operations shared by both sets.
void ClearBytes(uint8_t* dst, size_t count);
void FillBytes(uint8_t* dst, size_t count, uint8_t value);
void FillPixels(uint8_t* dst, size_t count, uint32_t colour);
void CopyBytes(uint8_t* dst, const uint8_t* src, size_t count);
void AddSaturate(uint8_t* dst, const uint8_t* layer, size_t count);
void AddSaturateOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count);
void SubtractSaturate(uint8_t* dst, const uint8_t* layer, size_t count);
void Multiply(uint8_t* dst, const uint8_t* layer, size_t count);
void Screen(uint8_t* dst, const uint8_t* layer, size_t count);
void ScreenOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count);
void Lighten(uint8_t* dst, const uint8_t* layer, size_t count);
void Darken(uint8_t* dst, const uint8_t* layer, size_t count);
void LinearBurn(uint8_t* dst, const uint8_t* layer, size_t count);
void LinearLight(uint8_t* dst, const uint8_t* layer, size_t count);
void AlphaOver(uint8_t* dst, const uint8_t* layer, size_t count);
void AlphaOverOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count);
void AlphaOverScaled(uint8_t* dst, const uint8_t* layer, int32_t dstFactor, size_t count);
void AlphaOverTwoFactors(uint8_t* dst, const uint8_t* layer, int32_t dstFactor, int32_t layerFactor, size_t count);

// The older set's own forms.
void OlderBlendOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count);
void OlderBlendAlpha(uint8_t* dst, const uint8_t* layer, int32_t unused, size_t count);
void OlderBlendAlphaOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count);
void OlderBlendRule(uint8_t* dst, const uint8_t* layer, const uint8_t* mask, int32_t progress, int32_t softness,
                    size_t count);
void OlderCrossfade(uint8_t* out, const uint8_t* first, const uint8_t* second, int32_t position, size_t count);
void OlderAddSaturateAlpha(uint8_t* dst, const uint8_t* layer, int32_t unused, size_t count);
void OlderAddSaturateAlphaOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count);
void OlderDownsample2x2(uint8_t* dst, const uint8_t* src, size_t srcRowPixels, size_t dstPixels);

#if defined(VT_PIXEL_SSE2)
// The SSE set's own forms.
void SseBlendOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count);
void SseBlendAlpha(uint8_t* dst, const uint8_t* layer, int32_t unused, size_t count);
void SseBlendAlphaOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count);
void SseBlendRule(uint8_t* dst, const uint8_t* layer, const uint8_t* mask, int32_t progress, int32_t softness,
                  size_t count);
void SseCrossfade(uint8_t* out, const uint8_t* first, const uint8_t* second, int32_t position, size_t count);
void SseAddSaturateAlpha(uint8_t* dst, const uint8_t* layer, int32_t unused, size_t count);
void SseAddSaturateAlphaOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count);
void SseDownsample2x2(uint8_t* dst, const uint8_t* src, size_t srcRowPixels, size_t dstPixels);

// AVX2 bodies of the SSE set's alpha blends, giving its bytes; only for a
// processor that runs AVX2.
void SseBlendAlphaAvx2(uint8_t* dst, const uint8_t* layer, int32_t unused, size_t count);
void SseBlendAlphaOpacityAvx2(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count);
#endif

}  // namespace vt::pixops
