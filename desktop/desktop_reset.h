// The reset of the desktop: the window procedure's state and the notices it
// records, the input switches and key states' callbacks, the cursor, the
// menu tables, the tray icon and the screen modes back to their start-up
// values. Called by ResetEngine (shell/engine_reset.h), after the shell's
// reset has ended the script thread.
#pragma once

namespace vt {

void ResetDesktop();

}  // namespace vt
