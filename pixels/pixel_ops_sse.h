// The SSE set (levels 2 and 3). Blocks use rounded averages, high halves of
// 16-bit products and saturating adds; slots that step the destination to
// an 8-byte boundary do so with the scalar form first. Any vector width gives
// the same bytes as 8-byte blocks, since the block forms are per byte or per
// pixel.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pixels/pixel_ops_internal.h"

namespace vt::pixops {

#if defined(VT_PIXEL_SSE2)
void SseBlendOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count);
void SseBlendAlpha(uint8_t* dst, const uint8_t* layer, int32_t unused, size_t count);
void SseBlendAlphaOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count);
void SseBlendRule(uint8_t* dst, const uint8_t* layer, const uint8_t* mask, int32_t progress, int32_t softness,
                  size_t count);
void SseCrossfade(uint8_t* out, const uint8_t* first, const uint8_t* second, int32_t position, size_t count);
void SseAddSaturateAlpha(uint8_t* dst, const uint8_t* layer, int32_t unused, size_t count);
void SseAddSaturateAlphaOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count);
void SseDownsample2x2(uint8_t* dst, const uint8_t* src, size_t srcRowPixels, size_t dstPixels);
#endif

}  // namespace vt::pixops
