// A layer's picture buffer. A picture is one heap block of 32-bit BGRA
// pixels (blue, green, red, alpha), rows top to bottom with no padding,
// followed by one spare row and four spare bytes (the scalers read the spare
// bytes at weight 0). Decoders, effects, resamplers and image operations
// make a new picture with AllocImageBuffer and hand it to the layer with
// SetLayerImage.
#pragma once
#include <cstdint>

namespace vt {

struct LayerRecord;

// Every fully transparent pixel of a loaded image becomes this: blue, green
// and red 0x80, alpha 0.
inline constexpr uint32_t TRANSPARENT_PIXEL_COLOR = 0x00808080;
// The widest picture, and the tallest one loaded from an image file.
inline constexpr int32_t IMAGE_MAX_SIDE = 8192;

// Bytes of the buffer of a width x height picture: the picture, one spare
// row and four spare bytes.
uint64_t ImageBufferSize(int32_t width, int32_t height);

// A buffer for a width x height picture: oldBuffer reallocated (the bytes up
// to the smaller size kept) or, without one, a new block; the spare row and
// bytes are cleared, the picture's bytes are not. A width above
// IMAGE_MAX_SIDE shows the oversize box and reports 100010; a side of 0 or
// less, or no memory, reports 100010 when a name is given, else 104030. All
// with the quit request; null then, and oldBuffer stays as it was. Buffers
// are freed with std::free. The heap aligns them to 16 bytes.
uint8_t* AllocImageBuffer(uint8_t* oldBuffer, int32_t width, int32_t height, const char* name);

// The layer's picture becomes pixels (from AllocImageBuffer) of width x
// height with the per-pixel-alpha flag hasAlpha; its former buffer is freed.
void SetLayerImage(LayerRecord* layer, uint8_t* pixels, int32_t width, int32_t height, uint8_t hasAlpha);

}  // namespace vt
