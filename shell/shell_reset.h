// The reset of the application shell: the script thread ended and joined,
// the instance locks released, and the state of start-up, the main loop,
// the shutdown, the command line, the input script and the appended block
// back to their start-up values. Called by ResetEngine (shell/engine_reset.h)
// first, before the desktop's reset (desktop/desktop_reset.h).
#pragma once

namespace vt {

void ResetShell();

}  // namespace vt
