// The displays: the desktop's mode, each display's place and modes, a
// window in full screen on its display, DPI awareness and desktop
// composition.
// On Linux the DPI and composition calls are no-ops that succeed (the
// compositor is not ours to switch). The headless back end answers with a
// scripted desktop (1920 x 1080, 32 bits, 60 Hz unless a test says else) and
// records every call.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/desktop/windows.h"

namespace plat {

struct DisplayMode {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;  // bytes per pixel x 8, so 32 for 8-bit RGB in 4 bytes
  int32_t refreshHz = 0;     // 0 when the display does not say
};

// The desktop mode of the primary display; false when there is no display.
bool DesktopMode(DisplayMode* mode);

// The display nearest to the centre of a window (0 when there is one
// display or the window is unknown).
int32_t DisplayOfWindow(WindowHandle window);
// A display's rectangle on the virtual screen and its current mode; false
// for a display that does not exist.
bool GetDisplayBounds(int32_t display, Rect* bounds, DisplayMode* current);
// The modes a display offers, in the system's order.
std::vector<DisplayMode> ListDisplayModes(int32_t display);
// Puts a window in full screen on its display: over the desktop's mode
// (mode null), or with the display switched to *mode. False when refused.
bool EnterWindowFullScreen(WindowHandle window, const DisplayMode* mode);
// The window back from full screen, the display in the desktop's mode.
void LeaveWindowFullScreen(WindowHandle window);

// Asks for per-monitor DPI awareness; true when the system took it.
bool SetPerMonitorDpiAware();

// Whether desktop composition is on. False when the system cannot say (the
// query is missing); *enabled is set otherwise.
bool QueryComposition(bool* enabled);
// Switches desktop composition on or off: 0 on success, else a failure code.
int32_t EnableComposition(bool on);

// Headless only.
void ScriptDesktopMode(const DisplayMode& mode);  // width 0: no display
// The modes every display lists (the desktop's mode alone unless set).
void ScriptDisplayModes(const std::vector<DisplayMode>& modes);
// Full screen is refused while set.
void ScriptFullScreenRefused(bool refused);
// Composition: available false makes the query fail; enabled is its answer.
void ScriptComposition(bool available, bool enabled);

void ResetDisplay();

}  // namespace plat
