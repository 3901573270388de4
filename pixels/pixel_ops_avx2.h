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
#pragma once
#include <cstddef>
#include <cstdint>

#include "pixels/pixel_ops_internal.h"

namespace vt::pixops {

#if defined(VT_PIXEL_SSE2)
void SseBlendAlphaAvx2(uint8_t* dst, const uint8_t* layer, int32_t unused, size_t count);
void SseBlendAlphaOpacityAvx2(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count);
#endif

}  // namespace vt::pixops
