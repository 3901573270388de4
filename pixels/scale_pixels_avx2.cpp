// AVX2 body of a bilinear destination row (pixels/scale_pixels.h): eight
// columns at a time, the horizontal and the vertical step in registers, the
// bytes of the per-pixel forms. Built for the baseline processor like the
// rest: only the functions marked VT_AVX2 use the wider instructions, and
// the scalers call them only where the processor runs AVX2
// (g_avx2Kernels).
#include "pixels/scale_pixels.h"

#if defined(__SSE2__)
#include <immintrin.h>

#define VT_AVX2 __attribute__((target("avx2")))

namespace vt {
namespace {

VT_AVX2 inline __m128i LoadTwoPairs(const uint8_t* row, int32_t first, int32_t second) {
  int64_t a, b;
  std::memcpy(&a, row + first, 8);
  std::memcpy(&b, row + second, 8);
  return _mm_set_epi64x(b, a);
}

// Four columns of a source row: their left pixels [l0 l1 l2 l3] and right
// neighbours [r0 r1 r2 r3] in 16-bit lanes, then left (256 - f) + right f.
VT_AVX2 inline __m256i PassFour(const uint8_t* row, const int32_t* offsets, __m256i f, __m256i inverse) {
  const __m128i split = _mm_setr_epi8(0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15);
  const __m128i a = _mm_shuffle_epi8(LoadTwoPairs(row, offsets[0], offsets[1]), split);  // [l0 l1 r0 r1]
  const __m128i b = _mm_shuffle_epi8(LoadTwoPairs(row, offsets[2], offsets[3]), split);  // [l2 l3 r2 r3]
  const __m256i left = _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(a, b));
  const __m256i right = _mm256_cvtepu8_epi16(_mm_unpackhi_epi64(a, b));
  return _mm256_add_epi16(_mm256_mullo_epi16(left, inverse), _mm256_mullo_epi16(right, f));
}

// Four destination pixels in 16-bit lanes.
template <bool PLAIN>
VT_AVX2 inline __m256i BlendFour(const uint8_t* top, const uint8_t* bottom, const int32_t* offsets,
                                 const uint16_t* fractions, __m256i wt, __m256i wb) {
  const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fractions));
  const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(256), f);
  const __m256i t = PassFour(top, offsets, f, inverse);
  const __m256i u = PassFour(bottom, offsets, f, inverse);
  if (PLAIN) {
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(t, 8), wt),
                                         _mm256_mullo_epi16(_mm256_srli_epi16(u, 8), wb));
    return _mm256_srli_epi16(sum, 8);
  }
  return _mm256_add_epi16(_mm256_mulhi_epu16(t, wt), _mm256_mulhi_epu16(u, wb));
}

template <bool PLAIN>
VT_AVX2 void RowAvx2(uint8_t* out, const uint8_t* top, const uint8_t* bottom, const int32_t* offsets,
                     const uint16_t* fractions, int32_t count, uint32_t fy) {
  const __m256i wt = _mm256_set1_epi16(static_cast<int16_t>(256 - fy));
  const __m256i wb = _mm256_set1_epi16(static_cast<int16_t>(fy));
  int32_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256i a = BlendFour<PLAIN>(top, bottom, offsets + k, fractions + 4 * k, wt, wb);
    const __m256i b = BlendFour<PLAIN>(top, bottom, offsets + k + 4, fractions + 4 * k + 16, wt, wb);
    // [p0 p1 p4 p5 | p2 p3 p6 p7] into order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), _MM_SHUFFLE(3, 1, 2, 0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * k), packed);
  }
  for (; k < count; ++k) {
    const int32_t offset = offsets[k];
    if (PLAIN) {
      BilinearPlainPixel(out + 4 * k, top + offset, bottom + offset, fractions[4 * k], fy);
    } else {
      BilinearJobPixel(out + 4 * k, top + offset, bottom + offset, fractions[4 * k], fy);
    }
  }
}

}  // namespace

void BilinearRowAvx2(uint8_t* out, const uint8_t* top, const uint8_t* bottom, const BilinearColumns& columns,
                     uint32_t fy, bool plain) {
  if (plain) {
    RowAvx2<true>(out, top, bottom, columns.offsets, columns.fractions, columns.count, fy);
  } else {
    RowAvx2<false>(out, top, bottom, columns.offsets, columns.fractions, columns.count, fy);
  }
}

}  // namespace vt

#else

namespace vt {

void BilinearRowAvx2(uint8_t* out, const uint8_t* top, const uint8_t* bottom, const BilinearColumns& columns,
                     uint32_t fy, bool plain) {
  for (int32_t k = 0; k < columns.count; ++k) {
    const int32_t offset = columns.offsets[k];
    if (plain) {
      BilinearPlainPixel(out + 4 * k, top + offset, bottom + offset, columns.fractions[4 * k], fy);
    } else {
      BilinearJobPixel(out + 4 * k, top + offset, bottom + offset, columns.fractions[4 * k], fy);
    }
  }
}

}  // namespace vt

#endif
