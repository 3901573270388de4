// The reset of the renderer: the GPU device, the GPU pass's draw states,
// the texture staging and the presenter back to their start-up state (the
// renderer's switches, common/render_flags.h, go with ResetCommon). Called
// by ResetEngine (shell/engine_reset.h).
#pragma once

namespace vt {

void ResetRender();

}  // namespace vt
