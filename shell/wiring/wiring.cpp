#include "shell/wiring/wiring.h"

#include "common/cursor.h"
#include "common/error_dialog.h"
#include "common/errors.h"
#include "data/project_config.h"
#include "desktop/screen_modes.h"
#include "images/image_loader.h"
#include "layers/compositor.h"
#include "layers/image_effects.h"
#include "layers/layer_record.h"
#include "layers/save_layers.h"
#include "media/emote_bridge.h"
#include "render/gpu_pass.h"
#include "render/texture_tiles.h"
#include "save/save_items.h"
#include "script/object_tree.h"
#include "script/script_runtime.h"
#include "shell/wiring/command_slots.h"
#include "shell/wiring/system_variables.h"
#include "text/message_state.h"
#include "text/typewriter.h"

namespace vt {

void WireEngine() {
  // common: the error reporter's location and its dialog.
  SetErrorLocationSource(RunningInstructionLocation);
  SetDevelopmentModeQuery([] { return g_projectConfig.developmentMode != 0; });
  SetCursorShowRequest(RequestCursorShown);
  // script: the message step, the screen's part of run control, the
  // command table's handlers, the readers and writers of the system
  // variables.
  SetMessageStep(StepMessage);
  SetLogicalSizeChange(ChangeLogicalScreenSize);
  RegisterCommandHandlers();
  SetSystemVariableReaders({ReadSystemInteger, ReadSystemDouble, ReadSystemString});
  SetSystemVariableWriters({WriteSystemInteger, WriteSystemText});
  // save: a layer item's raw bytes.
  SetLayerSerializer(SerializeLayer);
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
