// The reset of the pixel floor: the worker pool stopped, and the pixel
// operation table, the rule ramp, the blend state and the effect
// kernels' state back to their start-up values. Called by ResetEngine
// (shell/engine_reset.h).
#pragma once

namespace vt {

void ResetPixels();

}  // namespace vt
