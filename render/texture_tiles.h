// Texture tiles of the GPU pass: a layer's image cut into power-of-two
// textures. The tiles themselves come with the GPU renderer.
#pragma once

namespace vt {

struct LayerRecord;

// Releases the layer's tile textures and clears its 256 texture pointers.
void ReleaseLayerTextures(LayerRecord* layer);

}  // namespace vt
