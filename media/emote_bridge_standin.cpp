// Stand-in for media/emote_bridge.h until the bridge is built: the plug-in
// cannot be loaded on this platform, so no layer has a player; the shutdown
// steps are recorded.
#include "common/standin_log.h"
#include "layers/layer_record.h"
#include "media/emote_bridge.h"

namespace vt {

uint8_t g_emoteAvailable = 0;

LayerRecord* EmotePlayerTable[EMOTE_PLAYER_SLOTS] = {};

int32_t LoadEmoteLibraries() { return 0; }

bool MotionPluginAvailable() { return false; }

int32_t AreMotionsAnimating() { return 0; }

bool EmoteSlotHoldsLayer(int) { return false; }

void AdvanceEmotePlayer(int, float) {}

void ReleaseEmotePlayer(LayerRecord* layer) {
  if (layer == nullptr || layer->motionPlayer == nullptr) return;
  for (LayerRecord*& slot : EmotePlayerTable) {
    if (slot == layer) slot = nullptr;
  }
  layer->motionPlayer = nullptr;
  layer->gpuKind = GPU_KIND_TEXTURE;
}

void ReleaseEmotePlayers() { NoteShutdownStep("ReleaseEmotePlayers"); }

void ReleaseEmoteDriver() { NoteShutdownStep("ReleaseEmoteDriver"); }

void UnloadEmoteLibraries() { NoteShutdownStep("UnloadEmoteLibraries"); }

void InitEmoteTransforms() {}

// The GPU device's calls: nothing to do without the plug-in.
int32_t CreateEmoteDriver(void*, void*, void* (*)(const char*)) { return 1; }
void SnapshotEmoteState() {}
void ReplayEmoteState() {}
void SetEmoteTone(LayerRecord*) {}
void SetEmotePosition(LayerRecord*, float, float) {}
void SetEmoteScale(LayerRecord*, float) {}
void SetEmoteRotation(LayerRecord*, float) {}
void SetEmoteTransforms(float, float, float, float, float) {}
void AdvanceEmotePlayer(LayerRecord*, float) {}
void PrepareEmoteDriver(uint32_t, int32_t, int32_t) {}
void DrawEmotePlayer(LayerRecord*) {}
void SetEmoteFloatA(LayerRecord*, float) {}
void SetEmoteFloatB(LayerRecord*, float) {}
void SetEmoteFloatC(LayerRecord*, float) {}
void SetEmoteLayerSwitch(LayerRecord*, uint8_t) {}

void ResetEmoteBridge() {
  for (LayerRecord*& slot : EmotePlayerTable) slot = nullptr;
}

}  // namespace vt
