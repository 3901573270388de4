// AVX2 bodies of the SSE set's alpha blends (slots 12 and 13). Their block
// forms are per pixel, so 32-byte vectors give the bytes of 8-byte blocks; the
// split of a span (head, blocks, remainder) is the one of the set, and the
// head and remainder pixels take the same scalar forms. The older set has
// none: settings that force it keep the kernels off the wider instructions.
//
// This file is built for the baseline processor like the rest: only the
// functions marked VT_AVX2 use the wider instructions, and the table holds
// them only where the processor runs AVX2 (g_avx2Kernels).
//
// Bytes are weighed in place in their 16-bit lanes instead of being widened:
// the even bytes (blue, red) of a pixel are the low halves, the odd bytes
// (green, alpha) the high halves, and each pixel's weight sits in both of its
// 16-bit lanes.
#include "pixels/pixel_ops_internal.h"

#if defined(VT_PIXEL_SSE2)
#include <immintrin.h>

#define VT_AVX2 __attribute__((target("avx2")))

namespace vt::pixops {
namespace {

using V = __m256i;

VT_AVX2 inline V Load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
VT_AVX2 inline void Store32(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }

// Whole 4-byte units (1..7 of them) of a short piece, the others read as 0
// and left unwritten.
VT_AVX2 inline V UnitMask(size_t bytes) {
  const V index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int32_t>(bytes / 4)), index);
}
VT_AVX2 inline V LoadPart(const uint8_t* p, V mask) {
  return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), mask);
}
VT_AVX2 inline void StorePart(uint8_t* p, V mask, V v) { _mm256_maskstore_epi32(reinterpret_cast<int*>(p), mask, v); }

// The layer alpha A of each pixel in both of its 16-bit lanes, and A << 8.
VT_AVX2 inline V AlphaOf(V s) {
  const V pick = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1,  //
                                  3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
  return _mm256_shuffle_epi8(s, pick);
}
VT_AVX2 inline V AlphaHighOf(V s) {
  const V pick = _mm256_setr_epi8(-1, 3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15,  //
                                  -1, 3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15);
  return _mm256_shuffle_epi8(s, pick);
}
// f = floor(a A / 256) per pixel, for 0 <= a <= 256.
VT_AVX2 inline V ScaledAlpha(V s, V opacity) { return _mm256_mulhi_epu16(AlphaHighOf(s), opacity); }

// floor(s w / 256) + floor(d (257 - w) / 256) on all four bytes, 1 <= w <= 256,
// with w a pixel's weight in both of its 16-bit lanes. The sum never passes
// 255. A byte x held as x << 8 gives floor(x w / 256) as the high half of
// its product with w.
VT_AVX2 inline V WeighSeparately(V d, V s, V w) {
  const V iw = _mm256_sub_epi16(_mm256_set1_epi16(257), w);
  const V high = _mm256_set1_epi16(static_cast<int16_t>(0xFF00));
  const V even =
      _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(s, 8), w), _mm256_mulhi_epu16(_mm256_slli_epi16(d, 8), iw));
  const V odd = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_and_si256(s, high), w),
                                 _mm256_mulhi_epu16(_mm256_and_si256(d, high), iw));
  return _mm256_or_si256(even, _mm256_slli_epi16(odd, 8));
}

// The two block forms: A + 1 or f + 1 as the layer's weight.
struct SeparateAlpha {
  VT_AVX2 V operator()(V d, V s) const {
    return WeighSeparately(d, s, _mm256_add_epi16(AlphaOf(s), _mm256_set1_epi16(1)));
  }
};
struct SeparateScaled {
  V opacity;
  VT_AVX2 V operator()(V d, V s) const {
    return WeighSeparately(d, s, _mm256_add_epi16(ScaledAlpha(s, opacity), _mm256_set1_epi16(1)));
  }
};

// Runs a block form over `bytes` (a multiple of 8) bytes of dst and layer:
// 64 and 32 bytes at a time, then the last 8, 16 or 24 bytes through masked
// loads and stores.
template <class Form>
VT_AVX2 inline void Blocks(uint8_t* dst, const uint8_t* layer, size_t bytes, const Form& form) {
  size_t i = 0;
  for (; i + 64 <= bytes; i += 64) {
    const V r0 = form(Load32(dst + i), Load32(layer + i));
    const V r1 = form(Load32(dst + i + 32), Load32(layer + i + 32));
    Store32(dst + i, r0);
    Store32(dst + i + 32, r1);
  }
  if (i + 32 <= bytes) {
    Store32(dst + i, form(Load32(dst + i), Load32(layer + i)));
    i += 32;
  }
  if (i < bytes) {
    const V mask = UnitMask(bytes - i);
    StorePart(dst + i, mask, form(LoadPart(dst + i, mask), LoadPart(layer + i, mask)));
  }
}

// d + floor((s - d) w / 256) on B, G, R: the scalar form of the SSE set.
inline void LerpPixelRgb(uint8_t* d, const uint8_t* s, int w) {
  for (int c = 0; c < 3; ++c) d[c] = Lerp(d[c], s[c], w);
}

}  // namespace

VT_AVX2 void SseBlendAlphaAvx2(uint8_t* dst, const uint8_t* layer, int32_t, size_t count) {
  const SpanSplit sp = SplitPixelHead(dst, count);
  for (size_t p = 0; p < sp.head; p += 4) LerpPixelRgb(dst + p, layer + p, layer[p + 3] + 1);
  Blocks(dst + sp.head, layer + sp.head, sp.body, SeparateAlpha{});
  for (size_t p = sp.head + sp.body; p + 4 <= count; p += 4) LerpPixelRgb(dst + p, layer + p, layer[p + 3] + 1);
}

VT_AVX2 void SseBlendAlphaOpacityAvx2(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count) {
  if (opacity < 0 || opacity > 256) {
    SseBlendAlphaOpacity(dst, layer, opacity, count);
    return;
  }
  const SpanSplit sp = SplitPixelHead(dst, count);
  for (size_t p = 0; p < sp.head; p += 4) LerpPixelRgb(dst + p, layer + p, Floor256(opacity * layer[p + 3]) + 1);
  Blocks(dst + sp.head, layer + sp.head, sp.body, SeparateScaled{_mm256_set1_epi16(static_cast<int16_t>(opacity))});
  for (size_t p = sp.head + sp.body; p + 4 <= count; p += 4)
    LerpPixelRgb(dst + p, layer + p, Floor256(opacity * layer[p + 3]) + 1);
}

}  // namespace vt::pixops

#endif
