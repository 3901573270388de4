// The older set (level 1): blocks of 8 bytes from the start of the span, no
// alignment head, and the scalar form for the bytes after the last block.
// Written as plain loops; only the results of the set matter.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pixels/pixel_ops_internal.h"

namespace vt::pixops {

void OlderBlendOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count);
void OlderBlendAlpha(uint8_t* dst, const uint8_t* layer, int32_t unused, size_t count);
void OlderBlendAlphaOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count);
void OlderBlendRule(uint8_t* dst, const uint8_t* layer, const uint8_t* mask, int32_t progress, int32_t softness,
                    size_t count);
void OlderCrossfade(uint8_t* out, const uint8_t* first, const uint8_t* second, int32_t position, size_t count);
void OlderAddSaturateAlpha(uint8_t* dst, const uint8_t* layer, int32_t unused, size_t count);
void OlderAddSaturateAlphaOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count);
void OlderDownsample2x2(uint8_t* dst, const uint8_t* src, size_t srcRowPixels, size_t dstPixels);

}  // namespace vt::pixops
