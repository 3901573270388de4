// The reset of the renderer: its switches, the presenter and the GPU device
// back to their start-up state. Part of ResetEngine (shell/engine_reset.h).
#pragma once

namespace vt {

void ResetRender();

}  // namespace vt
