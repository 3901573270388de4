// The reset of the renderer: its switches, the presenter and the GPU device
// back to their start-up state. Called by ResetEngine (shell/engine_reset.h).
#pragma once

namespace vt {

void ResetRender();

}  // namespace vt
