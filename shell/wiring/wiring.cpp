#include "shell/wiring/wiring.h"

#include "images/image_loader.h"
#include "layers/compositor.h"
#include "layers/image_effects.h"
#include "layers/layer_record.h"
#include "media/emote_bridge.h"
#include "render/gpu_pass.h"
#include "render/texture_tiles.h"
#include "script/object_tree.h"
#include "text/message_state.h"

namespace vt {

void WireEngine() {
  // layers: a layer's end frees its textures and its motion player and
  // leaves the message window; the copies move a player's table slot; the
  // GPU pass draws a changed scene.
  SetLayerTextureRelease(ReleaseLayerTextures);
  SetMotionPlayerRelease(ReleaseEmotePlayer);
  SetMotionPluginQuery(MotionPluginAvailable);
  SetMessageTargetRelease([](ObjectNode* node) {
    if (g_messageState.target == node) g_messageState.target = nullptr;
  });
  SetMotionPlayerMove([](LayerRecord* from, LayerRecord* to) {
    for (LayerRecord*& slot : EmotePlayerTable)
      if (slot == from) slot = to;
  });
  SetGpuScenePass(RenderSceneGpu);
  // images: ".psb" files are the motion bridge's.
  SetPsbDecoder(Load_PSB);
}

}  // namespace vt
