// The reset of the layers: the pixel operation table, the product tables,
// the blend state, the compositor and the worker pool back to their
// start-up state. Called by ResetEngine (shell/engine_reset.h).
#pragma once

namespace vt {

void ResetLayers();

}  // namespace vt
