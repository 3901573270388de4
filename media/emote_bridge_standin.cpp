// TEMPORARY: the plug-in cannot be loaded on this platform, so no layer has
// a player. Replaced by media/emote_bridge.cpp.
#include "layers/layer_record.h"
#include "media/emote_bridge.h"

namespace vt {

uint8_t g_emoteAvailable = 0;

void ReleaseEmotePlayer(LayerRecord* layer) {
  if (layer == nullptr || layer->motionPlayer == nullptr) return;
  layer->motionPlayer = nullptr;
  layer->gpuKind = GPU_KIND_TEXTURE;
}

}  // namespace vt
