// Switches of the renderer chosen at start-up, and the layer the GPU pass
// draws its scene into.
#pragma once
#include <cstdint>

namespace vt {

struct LayerRecord;

// The GPU composes the layers (set when the motion plug-in is available).
extern uint8_t g_gpuCompose;
// The layer scene changed since the GPU pass last drew it.
extern uint8_t g_sceneChanged;
// The Direct3D device is to be reset (a move to another display, a
// maximise or restore while the display mode may change).
extern uint8_t g_deviceResetRequest;
// The layer that receives the GPU pass's scene; null: none. A record that
// is freed stops being it.
extern LayerRecord* g_sceneCaptureLayer;

void ResetRenderFlags();

}  // namespace vt
