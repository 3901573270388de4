// The reset of text display: the message state back to its start-up
// value. Called by ResetEngine (shell/engine_reset.h).
#pragma once

namespace vt {

void ResetText();

}  // namespace vt
