// The request to show the mouse cursor over the engine's windows, which any
// subsystem may raise (the error dialog, the window procedure, the message
// box command); the shell applies it once a frame. Declared here so that
// every floor may call it; desktop/cursor.cpp, which holds the cursor's
// modes and the auto-hide, defines it.
#pragma once

namespace vt {

// When the cursor is hidden: disarms the main window's auto-hide and asks
// for the cursor shown at the next frame (a dialog needs a pointer).
void RequestCursorShown();

}  // namespace vt
