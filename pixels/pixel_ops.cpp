/*
 * Builds the tables of span operations and installs one of them as g_pixelOps. OLDER_SET and
 * SSE_SET fill the same slots, and SSE_SET differs only in the blend, crossfade, add-alpha and
 * downsample slots. InstallPixelOps probes the processor, picks a level from its features and the
 * engine settings, then copies that level's table, with the AVX2 alpha blends swapped in when
 * allowed. ResetPixelOps puts the three globals back to their start values.
 */
#include "pixels/pixel_ops.h"

#include <cstdlib>

#include "common/engine_settings.h"
#include "pixels/cpu_features.h"
#include "pixels/memory.h"
#include "pixels/pixel_ops_avx2.h"
#include "pixels/pixel_ops_common.h"
#include "pixels/pixel_ops_internal.h"
#include "pixels/pixel_ops_older.h"
#include "pixels/pixel_ops_sse.h"
#include "platform/core/cpu.h"

namespace vt {

namespace {

// Aggregate initialisation fills PixelOpTable's fields by position, so this list must keep the
// struct's field order.
constexpr PixelOpTable OLDER_SET = {
    pixops::ClearBytes,
    pixops::FillBytes,
    pixops::FillPixels,
    pixops::CopyBytes,
    pixops::OlderBlendOpacity,
    pixops::OlderBlendAlpha,
    pixops::OlderBlendAlphaOpacity,
    pixops::OlderBlendRule,
    pixops::OlderCrossfade,
    pixops::AddSaturate,
    pixops::AddSaturateOpacity,
    pixops::OlderAddSaturateAlpha,
    pixops::OlderAddSaturateAlphaOpacity,
    pixops::SubtractSaturate,
    pixops::Multiply,
    pixops::Screen,
    pixops::ScreenOpacity,
    pixops::Lighten,
    pixops::Darken,
    pixops::LinearBurn,
    pixops::LinearLight,
    pixops::OlderDownsample2x2,
    pixops::AlphaOver,
    pixops::AlphaOverOpacity,
    pixops::AlphaOverScaled,
    pixops::AlphaOverTwoFactors,
};

#if defined(VT_PIXEL_SSE2)
constexpr PixelOpTable SSE_SET = {
    pixops::ClearBytes,
    pixops::FillBytes,
    pixops::FillPixels,
    pixops::CopyBytes,
    pixops::SseBlendOpacity,
    pixops::SseBlendAlpha,
    pixops::SseBlendAlphaOpacity,
    pixops::SseBlendRule,
    pixops::SseCrossfade,
    pixops::AddSaturate,
    pixops::AddSaturateOpacity,
    pixops::SseAddSaturateAlpha,
    pixops::SseAddSaturateAlphaOpacity,
    pixops::SubtractSaturate,
    pixops::Multiply,
    pixops::Screen,
    pixops::ScreenOpacity,
    pixops::Lighten,
    pixops::Darken,
    pixops::LinearBurn,
    pixops::LinearLight,
    pixops::SseDownsample2x2,
    pixops::AlphaOver,
    pixops::AlphaOverOpacity,
    pixops::AlphaOverScaled,
    pixops::AlphaOverTwoFactors,
};
#else
// Without SSE2 in the build, levels 2 and 3 install the older set.
constexpr PixelOpTable SSE_SET = OLDER_SET;
#endif

}  // namespace

constinit PixelOpTable g_pixelOps = OLDER_SET;
constinit int32_t g_pixelOpLevel = 1;
constinit uint8_t g_avx2Kernels = 0;

int32_t ChoosePixelOpLevel(uint8_t hasSse, uint8_t hasSse2, int32_t sseSetting, int32_t sse2Setting) {
  int32_t level = 1;
  if (hasSse != 0 && sseSetting != 0) level = 2;
  // The SSE2 check runs last, so it wins whatever the SSE flags say: hasSse 1, sseSetting 0,
  // hasSse2 1, sse2Setting 1 gives 3.
  if (hasSse2 != 0 && sse2Setting != 0) level = 3;
  return level;
}

bool HasSsePixelOps() {
#if defined(VT_PIXEL_SSE2)
  return true;
#else
  return false;
#endif
}

bool HasAvx2PixelOps() {
#if defined(VT_PIXEL_SSE2)
  // The static local probes the processor once, on the first call.
  static const bool runs = plat::CpuHasAvx2();
  return runs;
#else
  return false;
#endif
}

PixelOpTable PixelOpsOfLevel(int32_t level, bool avx2) {
  PixelOpTable t = level >= 2 ? SSE_SET : OLDER_SET;
#if defined(VT_PIXEL_SSE2)
  // Only the SSE set gets the AVX2 bodies, so at level 1 avx2 is ignored.
  if (avx2 && level >= 2) {
    t.BlendAlpha = pixops::SseBlendAlphaAvx2;
    t.BlendAlphaOpacity = pixops::SseBlendAlphaOpacityAvx2;
  }
#else
  (void)avx2;
#endif
  return t;
}

PixelOpTable PixelOpsOfLevel(int32_t level) { return PixelOpsOfLevel(level, HasAvx2PixelOps()); }

void InstallPixelOps() {
  DetectCpuFeatures();
  g_pixelOpLevel = ChoosePixelOpLevel(g_cpuFeatures.sse, g_cpuFeatures.sse2, g_engineSettings.sseKernels,
                                      g_engineSettings.sse2Kernels);
  // HasAvx2PixelOps also gates the flag, so a build without the AVX2 bodies never sets it,
  // whatever the processor reports.
  g_avx2Kernels = g_pixelOpLevel >= 2 && g_cpuFeatures.avx2 != 0 && HasAvx2PixelOps() ? 1 : 0;
  g_pixelOps = PixelOpsOfLevel(g_pixelOpLevel, g_avx2Kernels != 0);
}

void ResetPixelOps() {
  g_pixelOps = OLDER_SET;
  g_pixelOpLevel = 1;
  g_avx2Kernels = 0;
}

// calloc: a large block comes from fresh pages that are zero already, so
// the picture buffers made at start are not written twice.
void* AllocateZeroed(size_t size) { return std::calloc(1, size == 0 ? 1 : size); }

}  // namespace vt
