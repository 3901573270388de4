// The request to show the mouse cursor over the engine's windows, which any
// subsystem may raise (the error dialog, the window procedure, the message
// box command); the shell applies it once a frame (shell/cursor.h holds the
// cursor's modes and the auto-hide). Not built yet:
// common/cursor_standin.cpp.
#pragma once

namespace vt {

// Asks that the cursor be shown again (a dialog needs a pointer).
void RequestCursorShown();

}  // namespace vt
