// The reset of text display: the message state, the typewriter, the text
// styles and the font catalogue back to their start-up values. Called by
// ResetEngine (shell/engine_reset.h).
#pragma once

namespace vt {

void ResetText();

}  // namespace vt
