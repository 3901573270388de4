// Operations that give the same bytes in both sets. Where the block form and
// the scalar form agree, the whole span runs in vectors with a scalar tail;
// where they differ, the split into 8-byte blocks and remainder is kept.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pixels/pixel_ops_internal.h"

namespace vt::pixops {

void ClearBytes(uint8_t* dst, size_t count);
void FillBytes(uint8_t* dst, size_t count, uint8_t value);
void FillPixels(uint8_t* dst, size_t count, uint32_t colour);
void CopyBytes(uint8_t* dst, const uint8_t* src, size_t count);
void AddSaturate(uint8_t* dst, const uint8_t* layer, size_t count);
void AddSaturateOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count);
void SubtractSaturate(uint8_t* dst, const uint8_t* layer, size_t count);
void Multiply(uint8_t* dst, const uint8_t* layer, size_t count);
void Screen(uint8_t* dst, const uint8_t* layer, size_t count);
void ScreenOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count);
void Lighten(uint8_t* dst, const uint8_t* layer, size_t count);
void Darken(uint8_t* dst, const uint8_t* layer, size_t count);
void LinearBurn(uint8_t* dst, const uint8_t* layer, size_t count);
void LinearLight(uint8_t* dst, const uint8_t* layer, size_t count);
void AlphaOver(uint8_t* dst, const uint8_t* layer, size_t count);
void AlphaOverOpacity(uint8_t* dst, const uint8_t* layer, int32_t opacity, size_t count);
void AlphaOverScaled(uint8_t* dst, const uint8_t* layer, int32_t dstFactor, size_t count);
void AlphaOverTwoFactors(uint8_t* dst, const uint8_t* layer, int32_t dstFactor, int32_t layerFactor, size_t count);

}  // namespace vt::pixops
