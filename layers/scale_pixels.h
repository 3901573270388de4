// One output pixel of the bilinear scalers from its four source pixels, in
// both arithmetics the engine uses. top points at the upper-left source
// pixel (its right neighbour follows it), bottom at the lower-left one; fx
// and fy are 8-bit fractions (0..255). Every byte is computed exactly as the
// scalar form says; the vector form keeps all products in 16-bit lanes,
// where they fit (255 x 256 at most).
#pragma once
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vt {

#if defined(__SSE2__)
namespace scale_detail {

// [left x 4 bytes, right x 4 bytes] of a row as 16-bit lanes.
inline __m128i LoadPair(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

// Weights [256 - f x 4, f x 4].
inline __m128i PairWeights(uint32_t f) {
  return _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<int16_t>(256 - f)), _mm_set1_epi16(static_cast<int16_t>(f)));
}

// left * (256 - f) + right * f in the low four lanes (the high four hold
// the same sum).
inline __m128i Mix(__m128i pair, __m128i weights) {
  const __m128i p = _mm_mullo_epi16(pair, weights);
  return _mm_add_epi16(p, _mm_srli_si128(p, 8));
}

inline void StorePixel(uint8_t* out, __m128i lanes) {
  const int32_t v = _mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes));
  std::memcpy(out, &v, 4);
}

}  // namespace scale_detail
#endif

// The workers' bilinear blend: top = tl (256 - fx) + tr fx and bottom alike
// (16-bit), out = min(255, floor(top (256 - fy) / 65536) + floor(bottom fy /
// 65536)).
inline void BilinearJobPixel(uint8_t* out, const uint8_t* top, const uint8_t* bottom, uint32_t fx, uint32_t fy) {
#if defined(__SSE2__)
  using namespace scale_detail;
  const __m128i wx = PairWeights(fx);
  const __m128i both = _mm_unpacklo_epi64(Mix(LoadPair(top), wx), Mix(LoadPair(bottom), wx));
  const __m128i v = _mm_mulhi_epu16(both, PairWeights(fy));
  StorePixel(out, _mm_add_epi16(v, _mm_srli_si128(v, 8)));
#else
  for (int b = 0; b < 4; ++b) {
    const uint32_t t = top[b] * (256 - fx) + top[b + 4] * fx;
    const uint32_t u = bottom[b] * (256 - fx) + bottom[b + 4] * fx;
    const uint32_t v = ((t * (256 - fy)) >> 16) + ((u * fy) >> 16);
    out[b] = static_cast<uint8_t>(v < 255 ? v : 255);
  }
#endif
}

// The calling thread's bilinear blend (and one sample of supersampling):
// top = (tl (256 - fx) + tr fx) >> 8 and bottom alike, out = (top (256 -
// fy) + bottom fy) >> 8. Written to out[0..3] as bytes.
inline void BilinearPlainPixel(uint8_t* out, const uint8_t* top, const uint8_t* bottom, uint32_t fx, uint32_t fy) {
#if defined(__SSE2__)
  using namespace scale_detail;
  const __m128i wx = PairWeights(fx);
  const __m128i both = _mm_srli_epi16(_mm_unpacklo_epi64(Mix(LoadPair(top), wx), Mix(LoadPair(bottom), wx)), 8);
  StorePixel(out, _mm_srli_epi16(Mix(both, PairWeights(fy)), 8));
#else
  for (int b = 0; b < 4; ++b) {
    const uint32_t t = (top[b] * (256 - fx) + top[b + 4] * fx) >> 8;
    const uint32_t u = (bottom[b] * (256 - fx) + bottom[b + 4] * fx) >> 8;
    out[b] = static_cast<uint8_t>((t * (256 - fy) + u * fy) >> 8);
  }
#endif
}

}  // namespace vt
