// Stand-in for render/texture_tiles.h until the GPU renderer is built: no
// texture is ever made, so the release only clears the pointers.
#include "layers/layer_record.h"
#include "render/texture_tiles.h"

namespace vt {

void ReleaseLayerTextures(LayerRecord* layer) {
  if (layer == nullptr) return;
  for (GpuTexture*& texture : layer->textures) texture = nullptr;
}

}  // namespace vt
