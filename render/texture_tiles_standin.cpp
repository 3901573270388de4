// TEMPORARY: no texture is ever made until the GPU renderer exists, so the
// release only clears the pointers. Replaced by render/texture_tiles.cpp.
#include "layers/layer_record.h"
#include "render/texture_tiles.h"

namespace vt {

void ReleaseLayerTextures(LayerRecord* layer) {
  if (layer == nullptr) return;
  for (GpuTexture*& texture : layer->textures) texture = nullptr;
}

}  // namespace vt
