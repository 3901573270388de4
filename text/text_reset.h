// The reset of text display: the message state and the typewriter back to
// their start-up values. Called by ResetEngine (shell/engine_reset.h).
#pragma once

namespace vt {

void ResetText();

}  // namespace vt
