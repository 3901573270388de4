// The image loader. It finds an image file by name through the resource
// locator, picks its decoder by the file's type code from one table, and
// finishes every load alike: fully transparent pixels take one fixed colour
// (TRANSPARENT_PIXEL_COLOR, layers/layer_image.h), and the frame pacer
// forgets the time the load took.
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

// Gives every pixel of the layer's picture whose alpha is 0 the colour
// TRANSPARENT_PIXEL_COLOR.
void FillTransparentPixels(LayerRecord* layer);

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

// The decoder of ".psb" files, owned by the motion bridge: a hook set by
// WireEngine (shell/wiring/wiring.h). Until then such a file is no image.
void SetPsbDecoder(ImageDecoder decode);

}  // namespace vt
