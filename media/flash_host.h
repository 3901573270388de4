// The Flash host: the window and control a script opens for a Flash movie.
// Not built yet: media/flash_host_standin.cpp makes neither.
#pragma once

namespace vt {

// Release the control, then destroy the host window (shutdown).
void ReleaseFlashControl();
void DestroyFlashWindow();
// Moves the Flash host window, when there is one, over the drawn picture
// of the main window (after its size changed).
void FitFlashWindow();

}  // namespace vt
