// Screen modes: the main window windowed, maximised or in full screen on
// the display that holds it, optionally with the display switched to a
// smaller mode of the desktop's ratio; the host window that carries the
// menu bar in full screen and is shown while the cursor is in the top band
// of the screen. The drawn size the modes compute is common/drawn_size.h.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/desktop/display.h"
#include "platform/desktop/messages.h"

namespace vt {

// The host window of the full-screen menu bar, and the height of the bar
// (the band at the top of the screen that shows it).
extern plat::WindowHandle g_menuHostWindow;
extern int32_t g_menuBarHeight;
// The host is shown (1 at first, so that the first frame hides it).
extern uint8_t g_menuHostShown;
// The display found last by FindWindowMonitor: its origin on the virtual
// screen and its current size.
extern int32_t g_monitorLeft;
extern int32_t g_monitorTop;
extern int32_t g_monitorWidth;
extern int32_t g_monitorHeight;

// The display modes looked at, at most.
inline constexpr int32_t DISPLAY_MODE_LIMIT = 10000;

// The display that holds the window: its index, and its size into *width,
// *height (the desktop's size known so far when the display cannot be read).
int32_t FindWindowMonitor(plat::WindowHandle window, int32_t* width, int32_t* height);

// 1 full screen, 0 windowed: 0 when the mode is the current one, else 1.
int32_t SetScreenMode(int32_t mode);
// Into full screen on the main window's display (g_fullScreen is set).
void EnterFullScreenMode();
// Out of full screen: the client and drawn size become the logical size.
void EnterWindowedMode();
// The window leaves full screen: the desktop's display mode, the framed
// style, the bar back on the window; a maximised window is restored in the
// middle of the work area.
void RestoreDesktopMode();
// Switches the display into full screen for the client size: 0, or -1
// after falling back to windowed mode (the box for a missing mode, 105210
// for a refusal).
int32_t ChangeDisplayMode();

// The display mode full screen switches to for a logical size: the
// smallest mode (the first found of those smaller in both sides) of the
// desktop's ratio (width x 1000 / height) and depth that holds the logical
// size, among the first DISPLAY_MODE_LIMIT modes; false when none does.
bool ChooseDisplayMode(const std::vector<plat::DisplayMode>& modes, int32_t desktopWidth, int32_t desktopHeight,
                       int32_t logicalWidth, int32_t logicalHeight, int32_t depth, plat::DisplayMode* chosen);

// Other programs' windows are the window manager's on this desktop:
// nothing is recorded or put back.
void RecordOtherWindowPlacements();
void RestoreOtherWindowPlacements();

// Makes the host window of the full-screen menu bar (start-up).
void CreateMenuHostWindow();
// Shows or hides the full-screen menu bar by the cursor (each frame).
void UpdateFullScreenMenuBar();

// Reports a frame buffer that could not follow a drawn size: the box and
// 100010 for a size over the limit, else the code.
void ReportFrameBufferFailure(int32_t code, int32_t width, int32_t height);

void ResetScreenModes();

}  // namespace vt
