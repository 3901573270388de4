// Switches of the renderer chosen at start-up.
#pragma once
#include <cstdint>

namespace vt {

// The GPU composes the layers (set when the motion plug-in is available).
extern uint8_t g_gpuCompose;
// The layer scene changed since the GPU pass last drew it.
extern uint8_t g_sceneChanged;
// The Direct3D device is to be reset (a move to another display, a
// maximise or restore while the display mode may change).
extern uint8_t g_deviceResetRequest;

void ResetRenderFlags();

}  // namespace vt
