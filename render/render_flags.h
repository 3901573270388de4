// Switches of the renderer chosen at start-up.
#pragma once
#include <cstdint>

namespace vt {

// The GPU composes the layers (set when the motion plug-in is available).
extern uint8_t g_gpuCompose;

void ResetRenderFlags();

}  // namespace vt
