// Texture tiles of the GPU pass: a layer's image cut into power-of-two
// textures. The tiles themselves come with the GPU renderer.
#pragma once
#include <cstdint>

namespace vt {

struct LayerRecord;

// Cuts the layer's image into tiles of at most capWidth x capHeight and
// uploads them (mode: how, from the layer command): 0, non-zero on failure.
int32_t UploadLayerTextures(LayerRecord* layer, int32_t mode, int32_t capWidth, int32_t capHeight);
// Releases the layer's tile textures and clears its 256 texture pointers.
void ReleaseLayerTextures(LayerRecord* layer);

}  // namespace vt
