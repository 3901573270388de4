// Switches of the renderer chosen at start-up.
#pragma once
#include <cstdint>

namespace vt {

// The GPU composes the layers (set when the motion plug-in is available).
extern uint8_t g_gpuCompose;
// The layer scene changed since the GPU pass last drew it.
extern uint8_t g_sceneChanged;

void ResetRenderFlags();

}  // namespace vt
