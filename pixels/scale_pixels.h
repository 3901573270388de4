// One output pixel of the bilinear scalers from its four source pixels, in
// both arithmetics the engine uses. top points at the upper-left source
// pixel (its right neighbour follows it), bottom at the lower-left one; fx
// and fy are 8-bit fractions (0..255). Every byte is computed exactly as the
// scalar form says; the vector form keeps all products in 16-bit lanes,
// where they fit (255 x 256 at most).
#pragma once
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pixels/pixel_ops.h"

namespace vt {

// A destination row of width pixels cleared outside [first, end).
inline void ClearOutsideColumns(uint8_t* row, int32_t first, int32_t end, int32_t width) {
  if (first > 0) g_pixelOps.ClearBytes(row, static_cast<size_t>(first) * 4);
  if (end < width) g_pixelOps.ClearBytes(row + static_cast<size_t>(end) * 4, static_cast<size_t>(width - end) * 4);
}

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

// The horizontal pass of a bilinear row, two columns at a time: for each
// column k of count, out[4k + b] = left[b] (256 - f) + right[b] f (16-bit),
// where left is the source pixel at row + offsets[k] (its right neighbour
// follows it) and f = fractions[4k] (the four entries of a column are
// equal); with shift, each value >> 8 as well.
inline void BilinearRowPass(uint16_t* out, const uint8_t* row, const int32_t* offsets, const uint16_t* fractions,
                            int32_t count, bool shift) {
  int32_t k = 0;
#if defined(__SSE2__)
  using namespace scale_detail;
  const __m128i full = _mm_set1_epi16(256);
  for (; k + 2 <= count; k += 2) {
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fractions + 4 * k));
    const __m128i inverse = _mm_sub_epi16(full, f);
    const __m128i a = _mm_mullo_epi16(LoadPair(row + offsets[k]), _mm_unpacklo_epi64(inverse, f));
    const __m128i b = _mm_mullo_epi16(LoadPair(row + offsets[k + 1]), _mm_unpackhi_epi64(inverse, f));
    __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
    if (shift) sum = _mm_srli_epi16(sum, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k), sum);
  }
#endif
  for (; k < count; ++k) {
    const uint8_t* p = row + offsets[k];
    const uint32_t f = fractions[4 * k];
    for (int b = 0; b < 4; ++b) {
      const uint32_t v = p[b] * (256 - f) + p[b + 4] * f;
      out[4 * k + b] = static_cast<uint16_t>(shift ? v >> 8 : v);
    }
  }
}

// The workers' vertical step over count pixels of two passed rows (shift
// off): out = min(255, floor(top (256 - fy) / 65536) + floor(bottom fy /
// 65536)).
inline void BilinearJobRowBlend(uint8_t* out, const uint16_t* top, const uint16_t* bottom, uint32_t fy, int32_t count) {
  int32_t k = 0;
#if defined(__SSE2__)
  const __m128i wt = _mm_set1_epi16(static_cast<int16_t>(256 - fy));
  const __m128i wb = _mm_set1_epi16(static_cast<int16_t>(fy));
  const auto half = [&](int32_t at) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 4 * at));
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 4 * at));
    return _mm_add_epi16(_mm_mulhi_epu16(t, wt), _mm_mulhi_epu16(u, wb));
  };
  for (; k + 4 <= count; k += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k), _mm_packus_epi16(half(k), half(k + 2)));
  }
#endif
  for (; k < count; ++k) {
    for (int b = 0; b < 4; ++b) {
      const uint32_t v = ((top[4 * k + b] * (256 - fy)) >> 16) + ((bottom[4 * k + b] * fy) >> 16);
      out[4 * k + b] = static_cast<uint8_t>(v < 255 ? v : 255);
    }
  }
}

// The calling thread's vertical step over count pixels of two passed rows
// (shift on): out = (top (256 - fy) + bottom fy) >> 8.
inline void BilinearPlainRowBlend(uint8_t* out, const uint16_t* top, const uint16_t* bottom, uint32_t fy,
                                  int32_t count) {
  int32_t k = 0;
#if defined(__SSE2__)
  const __m128i wt = _mm_set1_epi16(static_cast<int16_t>(256 - fy));
  const __m128i wb = _mm_set1_epi16(static_cast<int16_t>(fy));
  const auto half = [&](int32_t at) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 4 * at));
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 4 * at));
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, wt), _mm_mullo_epi16(u, wb)), 8);
  };
  for (; k + 4 <= count; k += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k), _mm_packus_epi16(half(k), half(k + 2)));
  }
#endif
  for (; k < count; ++k) {
    for (int b = 0; b < 4; ++b) {
      out[4 * k + b] = static_cast<uint8_t>((top[4 * k + b] * (256 - fy) + bottom[4 * k + b] * fy) >> 8);
    }
  }
}

// The columns of a bilinear destination row: column k blends the source
// pixel at offsets[k] bytes from the row's origin with its right neighbour
// by fraction fractions[4 k] (the four entries of a column are equal).
struct BilinearColumns {
  const int32_t* offsets;
  const uint16_t* fractions;
  int32_t count;
};

// A destination row of count pixels from two source rows (top, bottom: the
// origins the offsets count from) in one go, with AVX2: with plain, the
// bytes of BilinearPlainPixel, else those of BilinearJobPixel. For the
// processors that run AVX2 (g_avx2Kernels), where shrinking reads each
// source row once, so that passing rows ahead saves nothing.
void BilinearRowAvx2(uint8_t* out, const uint8_t* top, const uint8_t* bottom, const BilinearColumns& columns,
                     uint32_t fy, bool plain);

// Two passed source rows kept between destination rows: upscaling reads
// each pair of source rows for several destination rows. One per thread.
struct PassedRows {
  std::vector<uint16_t> storage;
  size_t columns = 0;
  int64_t tag[2] = {-1, -1};

  // Room for count columns, nothing kept; false when it cannot be had.
  bool Reserve(size_t count) {
    try {
      if (storage.size() < count * 8) storage.resize(count * 8);
    } catch (const std::bad_alloc&) {
      return false;
    }
    columns = count;
    tag[0] = tag[1] = -1;
    return true;
  }
  // Source row `index` passed (pass(buffer) fills a buffer), keeping row
  // `keep` if it is there.
  template <typename Pass>
  const uint16_t* Row(int64_t index, int64_t keep, Pass pass) {
    for (int s = 0; s < 2; ++s)
      if (tag[s] == index) return storage.data() + s * columns * 4;
    const int s = tag[0] == keep ? 1 : 0;
    uint16_t* buffer = storage.data() + s * columns * 4;
    pass(buffer);
    tag[s] = index;
    return buffer;
  }
};

}  // namespace vt
