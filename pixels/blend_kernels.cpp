/*
 * Builds the blend row kernels of each level and fills the four kernel tables with them. Scalar
 * templates, one instance per mode, get T(s, d) by formula or lookup table and move the
 * destination toward it. The SSE2 and AVX2 sets come from one shared body included twice with
 * another namespace, target and width, and each finishes its rows with the scalar code.
 * FillKernelTables fills every entry at the chosen level, then points some entries of the normal,
 * add, multiply and screen modes at wrappers that call the installed pixel operation slots.
 */
#include "pixels/blend_kernels.h"

#include <cstring>
#include <utility>

#include "pixels/blend_formulas.h"
#include "pixels/pixel_ops.h"
#include "pixels/pixel_tables.h"
#include "platform/core/cpu.h"

#if defined(__SSE2__)
#include <immintrin.h>
// Defined only when the compiler targets SSE2, so other builds know only the scalar level.
#define VT_BLEND_X86 1
#endif

namespace vt::blend {
namespace {

// ---- Scalar kernels: every level finishes its rows with these ----

template <int M>
inline int Result(int s, int d) {
  // Reads the mode's 256 x 256 table indexed [s][d]; the kernel wrappers below call
  // EnsureBlendModeTables before the row, so the table is filled by then.
  if constexpr (UsesTable(M)) {
    return g_blendLookup.mode[M - 3][s][d];
  } else {
    return Formula(M, s, d);
  }
}

// The weight of a mask byte; 0 for the pixels the mask leaves alone (weight
// 1 or less). The compositor's ramp never exceeds 256.
inline int32_t RampWeight(uint8_t maskByte) {
  // A ramp value of 0 or 1 gives 0 and the pixel is skipped; values above 256 are capped, so the
  // weight is 0 or 2..256.
  const int32_t w = RuleRampTable[maskByte];
  return w > 1 ? (w < 256 ? w : 256) : 0;
}

template <int M>
void ScalarPlainFull(uint8_t* dst, const uint8_t* src, size_t i, size_t bytes) {
  for (; i < bytes; ++i) dst[i] = static_cast<uint8_t>(Result<M>(src[i], dst[i]));
}

template <int M>
void ScalarPlainPart(uint8_t* dst, const uint8_t* src, int a, size_t i, size_t bytes) {
  for (; i < bytes; ++i) {
    const int d = dst[i];
    const int t = Result<M>(src[i], d);
    // Example: a = 128 and t - d = -1 give -128; the shift rounds that down to -1, while the
    // division gives 0.
    if constexpr (M == BLEND_DIFFERENCE) {
      dst[i] = static_cast<uint8_t>(d + a * (t - d) / 256);  // truncated toward zero
    } else {
      dst[i] = static_cast<uint8_t>(d + ((a * (t - d)) >> 8));
    }
  }
}

// Whole pixels from byte i on; B, G and R move toward T by f / 256.
template <int M, bool FULL>
void ScalarAlpha(uint8_t* dst, const uint8_t* src, int a, size_t i, size_t bytes) {
  for (; i + 4 <= bytes; i += 4) {
    // Full opacity weighs by alpha + 1 (1..256), so alpha 255 reaches T exactly; otherwise the
    // opacity scales that weight, e.g. a = 128 and alpha 255 give f = 128. The destination's alpha
    // byte is never written.
    const int f = FULL ? src[i + 3] + 1 : (a * (src[i + 3] + 1)) >> 8;
    for (size_t c = i; c < i + 3; ++c) {
      const int d = dst[c];
      dst[c] = static_cast<uint8_t>(d + ((f * (Result<M>(src[c], d) - d)) >> 8));
    }
  }
}

template <int M>
void ScalarMask(uint8_t* dst, const uint8_t* src, const uint8_t* mask, size_t i, size_t bytes) {
  for (; i + 4 <= bytes; i += 4) {
    // Only the first byte of each mask pixel counts, and pixels of weight 0 keep their bytes.
    const int w = RampWeight(mask[i]);
    if (w == 0) continue;
    for (size_t c = i; c < i + 3; ++c) {
      const int d = dst[c];
      dst[c] = static_cast<uint8_t>(d + ((w * (Result<M>(src[c], d) - d)) >> 8));
    }
  }
}

template <int M>
void ScalarMaskAlpha(uint8_t* dst, const uint8_t* src, const uint8_t* mask, size_t i, size_t bytes) {
  for (; i + 4 <= bytes; i += 4) {
    const int w = RampWeight(mask[i]);
    if (w == 0) continue;
    // The normal mode weighs by the alpha itself, the others by alpha + 1.
    const int g = w * (M == BLEND_NORMAL ? src[i + 3] : src[i + 3] + 1);
    for (size_t c = i; c < i + 3; ++c) {
      const int d = dst[c];
      // g reaches 256 * 256, hence the shift by 16: weight 256 with alpha 255 reaches T in the
      // other modes but stops at 255/256 of the gap in the normal mode.
      dst[c] = static_cast<uint8_t>(d + ((g * (Result<M>(src[c], d) - d)) >> 16));
    }
  }
}

template <int M>
void ScalarPlainFullKernel(uint8_t* dst, const uint8_t* src, int32_t, size_t bytes) {
  // The opacity is ignored because FillMode puts this kernel only at the odd, full-opacity index.
  if constexpr (UsesTable(M)) EnsureBlendModeTables();
  ScalarPlainFull<M>(dst, src, 0, bytes);
}
template <int M>
void ScalarPlainPartKernel(uint8_t* dst, const uint8_t* src, int32_t opacity, size_t bytes) {
  if constexpr (UsesTable(M)) EnsureBlendModeTables();
  ScalarPlainPart<M>(dst, src, opacity, 0, bytes);
}
template <int M, bool FULL>
void ScalarAlphaKernel(uint8_t* dst, const uint8_t* src, int32_t opacity, size_t bytes) {
  if constexpr (UsesTable(M)) EnsureBlendModeTables();
  ScalarAlpha<M, FULL>(dst, src, opacity, 0, bytes);
}
template <int M>
void ScalarMaskKernel(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t, int32_t, size_t bytes) {
  // Progress and softness are ignored; the weight comes from the mask byte alone.
  if constexpr (UsesTable(M)) EnsureBlendModeTables();
  ScalarMask<M>(dst, src, mask, 0, bytes);
}
template <int M>
void ScalarMaskAlphaKernel(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t, int32_t, size_t bytes) {
  if constexpr (UsesTable(M)) EnsureBlendModeTables();
  ScalarMaskAlpha<M>(dst, src, mask, 0, bytes);
}

namespace scalar {

template <int M>
void FillMode(BlendKernelTables* k) {
  k->plain[2 * M] = &ScalarPlainPartKernel<M>;
  k->plain[2 * M + 1] = &ScalarPlainFullKernel<M>;
  k->alpha[2 * M] = &ScalarAlphaKernel<M, false>;
  k->alpha[2 * M + 1] = &ScalarAlphaKernel<M, true>;
  // Mask kernels take no opacity, so both indexes share one kernel; maskAlpha gets only its even
  // entry and the odd one stays null.
  k->mask[2 * M] = &ScalarMaskKernel<M>;
  k->mask[2 * M + 1] = &ScalarMaskKernel<M>;
  k->maskAlpha[2 * M] = &ScalarMaskAlphaKernel<M>;
  k->maskAlpha[2 * M + 1] = nullptr;
}

// Expands to one FillMode per mode 0..BLEND_MODE_COUNT - 1 through a fold over the comma operator.
template <int... M>
void FillAll(BlendKernelTables* k, std::integer_sequence<int, M...>) {
  (FillMode<M>(k), ...);
}

void Fill(BlendKernelTables* k) { FillAll(k, std::make_integer_sequence<int, BLEND_MODE_COUNT>{}); }

}  // namespace scalar

#ifdef VT_BLEND_X86
// The SSE2 body needs no target attribute because this block compiles only where SSE2 is already
// targeted; the AVX2 body gets the attribute, so only its functions use AVX2 instructions.
#define VT_SIMD_NS sse2
#define VT_SIMD_TARGET
#define VT_SIMD_WIDTH 16
#include "pixels/blend_kernels_simd.inc"
#undef VT_SIMD_NS
#undef VT_SIMD_TARGET
#undef VT_SIMD_WIDTH

#define VT_SIMD_NS avx2
#define VT_SIMD_TARGET __attribute__((target("avx2")))
#define VT_SIMD_WIDTH 32
#include "pixels/blend_kernels_simd.inc"
#undef VT_SIMD_NS
#undef VT_SIMD_TARGET
#undef VT_SIMD_WIDTH
#endif

}  // namespace

bool KernelLevelSupported(KernelLevel level) {
  switch (level) {
    case KernelLevel::SCALAR:
      return true;
#ifdef VT_BLEND_X86
    case KernelLevel::SSE2:
      return true;  // the build's baseline
    case KernelLevel::AVX2:
      return plat::CpuHasAvx2();
#endif
    default:
      return false;
  }
}

KernelLevel InstalledKernelLevel() {
  // Pixel operation level below 2, or a build without SSE2, selects the scalar kernels; AVX2 is
  // chosen only when g_avx2Kernels is set and the processor has it.
  if (g_pixelOpLevel < 2 || !KernelLevelSupported(KernelLevel::SSE2)) return KernelLevel::SCALAR;
  if (g_avx2Kernels != 0 && KernelLevelSupported(KernelLevel::AVX2)) return KernelLevel::AVX2;
  return KernelLevel::SSE2;
}

void FillCommonKernels(BlendKernelTables* tables, KernelLevel level) {
  switch (level) {
#ifdef VT_BLEND_X86
    case KernelLevel::AVX2:
      avx2::Fill(tables);
      break;
    case KernelLevel::SSE2:
      sse2::Fill(tables);
      break;
#endif
    default:
      scalar::Fill(tables);
      break;
  }
}

namespace {

// Kernels served by a span operation. They read the slot on every call, so
// they follow the installed set of operations.
template <BlendFn PixelOpTable::*SLOT>
void SpanPlain(uint8_t* dst, const uint8_t* src, int32_t, size_t bytes) {
  (g_pixelOps.*SLOT)(dst, src, bytes);
}
// The opacity argument is passed on as the slot's factor.
template <BlendFactorFn PixelOpTable::*SLOT>
void SpanFactor(uint8_t* dst, const uint8_t* src, int32_t factor, size_t bytes) {
  (g_pixelOps.*SLOT)(dst, src, factor, bytes);
}
// Progress and softness reach the rule operation here, while the common mask kernels ignore them.
void SpanRule(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t progress, int32_t softness, size_t bytes) {
  g_pixelOps.BlendRule(dst, src, mask, progress, softness, bytes);
}

}  // namespace

void FillKernelTables(BlendKernelTables* tables, KernelLevel level) {
  FillCommonKernels(tables, level);
  // The full-opacity plain kernels of add, subtract, lighten, darken, linear
  // burn and linear light stay common: their span operations give every byte
  // T(s, d) in both sets, whatever the split into blocks, so the common
  // vector kernels yield the same bytes.
  BlendRowKernel* plain = tables->plain;
  BlendRowKernel* alpha = tables->alpha;
  plain[2 * BLEND_NORMAL + 1] = &SpanPlain<&PixelOpTable::CopyBytes>;
  plain[2 * BLEND_NORMAL] = &SpanFactor<&PixelOpTable::BlendOpacity>;
  // At the odd index the opacity is 256 (index 2 * mode + (opacity >> 8)), and BlendAlpha receives
  // that as its factor.
  alpha[2 * BLEND_NORMAL + 1] = &SpanFactor<&PixelOpTable::BlendAlpha>;
  alpha[2 * BLEND_NORMAL] = &SpanFactor<&PixelOpTable::BlendAlphaOpacity>;
  // Only the full-opacity normal mask kernel is replaced; the even one stays the common kernel.
  tables->mask[2 * BLEND_NORMAL + 1] = &SpanRule;
  plain[2 * BLEND_ADD] = &SpanFactor<&PixelOpTable::AddSaturateOpacity>;
  alpha[2 * BLEND_ADD + 1] = &SpanFactor<&PixelOpTable::AddSaturateAlpha>;
  alpha[2 * BLEND_ADD] = &SpanFactor<&PixelOpTable::AddSaturateAlphaOpacity>;
  plain[2 * BLEND_MULTIPLY + 1] = &SpanPlain<&PixelOpTable::Multiply>;
  plain[2 * BLEND_SCREEN + 1] = &SpanPlain<&PixelOpTable::Screen>;
  plain[2 * BLEND_SCREEN] = &SpanFactor<&PixelOpTable::ScreenOpacity>;
}

}  // namespace vt::blend
