// Screen modes: the main window windowed, maximised or in full screen (with
// the menu bar on its host window there). Not built yet:
// shell/screen_modes_standin.cpp stays windowed. The drawn size that the
// modes compute is common/drawn_size.h.
#pragma once
#include <cstdint>

namespace vt {

// The display that holds most of the window: its index, and its size into
// *width, *height.
int32_t FindWindowMonitor(uint32_t window, int32_t* width, int32_t* height);

// 1 full screen, 0 windowed: 0 when the mode is the current one, else 1.
int32_t SetScreenMode(int32_t mode);
// Leaves full screen: the desktop's display mode and the other windows'
// placements come back.
void EnterWindowedMode();
// Makes the host window of the full-screen menu bar (start-up).
void CreateMenuHostWindow();
// Shows or hides the full-screen menu bar by the cursor (each frame).
void UpdateFullScreenMenuBar();
// The host of the full-screen menu bar is shown (1 at first, so that the
// first frame hides it).
extern uint8_t g_menuHostShown;

}  // namespace vt
