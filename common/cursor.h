// The request to show the mouse cursor over the engine's windows, which any
// subsystem may raise (the error dialog, the window procedure, the message
// box command). The cursor modes and the auto-hide belong to the shell.
#pragma once

namespace vt {

// Asks that the cursor be shown again (a dialog needs a pointer).
void RequestCursorShown();

}  // namespace vt
