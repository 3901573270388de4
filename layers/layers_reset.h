// The reset of the layers: the compositor and the resamplers back to their
// start-up state. Called by ResetEngine (shell/engine_reset.h).
#pragma once

namespace vt {

void ResetLayers();

}  // namespace vt
