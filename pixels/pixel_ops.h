// The span operations every pixel loop of the engine goes through. Pixels
// are 32-bit BGRA (blue, green, red, alpha bytes); counts are in bytes
// unless said. `s` is the layer byte being drawn, `d` the destination byte.
//
// Two sets exist: the older set (level 1) and the SSE set (levels 2 and 3,
// identical). They agree except where the operation notes say so. Vector
// forms work on 8-byte blocks (two pixels); the bytes of a span that do not
// fill a block, and for some operations the bytes before the destination
// reaches an 8-byte address boundary, take the scalar form, which may round
// differently. That split is part of the result, so pixel buffers must be at
// least 8-byte aligned for rows to behave alike.
//
// The operations keep no state; once installed the table never changes and
// any thread may call it on disjoint rows.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vt {

using ClearBytesFn = void (*)(uint8_t* dst, size_t count);
using FillBytesFn = void (*)(uint8_t* dst, size_t count, uint8_t value);
using FillPixelsFn = void (*)(uint8_t* dst, size_t count, uint32_t colour);
using CopyBytesFn = void (*)(uint8_t* dst, const uint8_t* src, size_t count);
using BlendFn = void (*)(uint8_t* dst, const uint8_t* layer, size_t count);
using BlendFactorFn = void (*)(uint8_t* dst, const uint8_t* layer, int32_t factor, size_t count);
using BlendTwoFactorsFn = void (*)(uint8_t* dst, const uint8_t* layer, int32_t factor1, int32_t factor2, size_t count);
using BlendRuleFn = void (*)(uint8_t* dst, const uint8_t* layer, const uint8_t* mask, int32_t progress,
                             int32_t softness, size_t count);
using CrossfadeFn = void (*)(uint8_t* out, const uint8_t* first, const uint8_t* second, int32_t position, size_t count);
using Downsample2x2Fn = void (*)(uint8_t* dst, const uint8_t* src, size_t srcRowPixels, size_t dstPixels);

// Slots 7 to 32, in order. Factors (opacity, position, alpha factors) run
// 0..256 with 256 = full.
struct PixelOpTable {
  ClearBytesFn ClearBytes;           // 7: zero
  FillBytesFn FillBytes;             // 8: one byte value
  FillPixelsFn FillPixels;           // 9: the colour in every whole 4-byte unit; 1..3 trailing bytes untouched
  CopyBytesFn CopyBytes;             // 10: copy (overlap allowed)
  BlendFactorFn BlendOpacity;        // 11: d + floor((s - d) a / 256); a = 128 in blocks: (d>>1)+(s>>1) or (d+s+1)>>1
  BlendFactorFn BlendAlpha;          // 12: by the layer alpha (factor not read)
  BlendFactorFn BlendAlphaOpacity;   // 13: by the layer alpha times the opacity
  BlendRuleFn BlendRule;             // 14: through a rule mask and RuleRampTable
  CrossfadeFn Crossfade;             // 15: out = first + floor((second - first) t / 256)
  BlendFn AddSaturate;               // 16: min(s + d, 255)
  BlendFactorFn AddSaturateOpacity;  // 17
  BlendFactorFn AddSaturateAlpha;    // 18 (factor not read)
  BlendFactorFn AddSaturateAlphaOpacity;  // 19
  BlendFn SubtractSaturate;               // 20: max(s - d, 0)
  BlendFn Multiply;                       // 21
  BlendFn Screen;                         // 22
  BlendFactorFn ScreenOpacity;            // 23
  BlendFn Lighten;                        // 24: max(s, d)
  BlendFn Darken;                         // 25: min(s, d)
  BlendFn LinearBurn;                     // 26: max(0, s + d - 255)
  BlendFn LinearLight;                    // 27: clamp(d + 2s - 256)
  Downsample2x2Fn Downsample2x2;          // 28: one pixel per 2x2 source block
  BlendFn AlphaOver;                      // 29
  BlendFactorFn AlphaOverOpacity;         // 30
  BlendFactorFn AlphaOverScaled;          // 31: factor scales the destination alpha first
  BlendTwoFactorsFn AlphaOverTwoFactors;  // 32: destination factor, layer factor
};

// The installed operations. Until InstallPixelOps runs it holds the older
// set, so that zeroed allocations work from the first moment.
extern PixelOpTable g_pixelOps;
// The installed level: 1 (older set), 2 or 3 (SSE set).
extern int32_t g_pixelOpLevel;
// Whether the installed kernels run their AVX2 bodies: the processor runs
// AVX2 and the settings allow the SSE set. Settings that force the older set
// keep every kernel off the wider instructions; the blend kernels follow
// this choice too.
extern uint8_t g_avx2Kernels;

// Probes the processor and installs the set that it and the settings allow:
// level 1; level 2 with SSE present and allowed; level 3 with SSE2 present
// and allowed, whatever the SSE setting says. Sets g_avx2Kernels.
void InstallPixelOps();
// The level InstallPixelOps picks for these flags and settings.
int32_t ChoosePixelOpLevel(uint8_t hasSse, uint8_t hasSse2, int32_t sseSetting, int32_t sse2Setting);
// The operations of a level (1, or 2 and 3) as InstallPixelOps would fill
// them on this processor. Where the build has no SSE2 the SSE set is the
// older set.
PixelOpTable PixelOpsOfLevel(int32_t level);
// The same with the width chosen: with `avx2`, the alpha blends (slots 12
// and 13) of the SSE set run their blocks 32 bytes at a time, giving the
// same bytes; the older set has no AVX2 bodies. Pass avx2 only where
// HasAvx2PixelOps() is true.
PixelOpTable PixelOpsOfLevel(int32_t level, bool avx2);
// Whether this build carries a separate SSE set.
bool HasSsePixelOps();
// Whether this build carries the AVX2 bodies and the processor runs them.
bool HasAvx2PixelOps();
// Back to the start-up state: the older set, level 1, no AVX2 bodies.
void ResetPixelOps();

}  // namespace vt
