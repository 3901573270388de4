// Image buffers and the image loader. A layer's picture is one heap block of
// 32-bit BGRA pixels (blue, green, red, alpha), rows top to bottom with no
// padding, followed by one spare row and four spare bytes. The loader finds
// an image file by name through the resource locator, picks its decoder by
// the file's type code from one table, and finishes every load alike: fully
// transparent pixels take one fixed colour, and the frame pacer forgets the
// time the load took.
//
// Decoders follow one contract: called with the location the locator
// filled, the layer's record and the file's display name, a decoder reads
// the whole file through the location's reader, decodes into a buffer of
// its own from AllocImageBuffer (passing the display name) and, only when
// the whole picture is there, hands it to the layer with SetLayerImage
// (size, buffer and the per-pixel-alpha flag together). It frees the file's
// bytes and returns 0, or non-zero after a failure that leaves the layer's
// picture as it was.
#pragma once
#include <cstdint>

namespace vt {

struct LayerRecord;
struct ResourceLocation;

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

// Gives every pixel of the layer's picture whose alpha is 0 the colour
// TRANSPARENT_PIXEL_COLOR.
void FillTransparentPixels(LayerRecord* layer);

// The layer's picture becomes pixels (from AllocImageBuffer) of width x
// height with the per-pixel-alpha flag hasAlpha; its former buffer is freed.
void SetLayerImage(LayerRecord* layer, uint8_t* pixels, int32_t width, int32_t height, uint8_t hasAlpha);

// The stand-by picture: one transparent pixel, no per-pixel alpha. 0, or -1
// when the buffer cannot be made (the layer keeps its picture).
int32_t SetEmptyImage(LayerRecord* layer, const char* name);

// Loads the image file name into the layer: 0 done (a name no source holds
// gives the stand-by picture without an error), -1 after a reported failure,
// which leaves the layer's picture as it was.
int32_t LoadImageFile(LayerRecord* layer, const char* name);

// The loader's work after the locator found the file: the decoder of the
// location's type, then the transparent pixels' colour and the frame
// pacer's reference. 0, or -1 after the reports (100030 for a type that is
// no image).
int32_t DecodeLocatedImage(ResourceLocation* location, LayerRecord* layer, const char* displayName);

// A decoder: 0 on success, non-zero on failure.
using ImageDecoder = int32_t (*)(ResourceLocation* location, LayerRecord* layer, const char* displayName);

}  // namespace vt
