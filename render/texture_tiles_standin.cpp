// Stand-in for render/texture_tiles.h until the GPU renderer is built: no
// texture is ever made, so an upload only records itself and the release
// only clears the pointers.
#include <string>

#include "common/standin_log.h"
#include "layers/layer_record.h"
#include "render/texture_tiles.h"

namespace vt {

int32_t UploadLayerTextures(LayerRecord* layer, int32_t mode, int32_t capWidth, int32_t capHeight) {
  if (layer == nullptr) return -1;
  NoteFrameStep("UploadLayerTextures",
                std::to_string(mode) + " " + std::to_string(capWidth) + " " + std::to_string(capHeight));
  return 0;
}

void ReleaseLayerTextures(LayerRecord* layer) {
  if (layer == nullptr) return;
  for (GpuTexture*& texture : layer->textures) texture = nullptr;
}

}  // namespace vt
