// The displays: the desktop's mode, DPI awareness and desktop composition.
// On Linux the DPI and composition calls are no-ops that succeed (the
// compositor is not ours to switch). The headless back end answers with a
// scripted desktop (1920 x 1080, 32 bits, 60 Hz unless a test says else) and
// records every call.
#pragma once
#include <cstdint>

namespace plat {

struct DisplayMode {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;  // bytes per pixel x 8, so 32 for 8-bit RGB in 4 bytes
  int32_t refreshHz = 0;     // 0 when the display does not say
};

// The desktop mode of the primary display; false when there is no display.
bool DesktopMode(DisplayMode* mode);

// Asks for per-monitor DPI awareness; true when the system took it.
bool SetPerMonitorDpiAware();

// Whether desktop composition is on. False when the system cannot say (the
// query is missing); *enabled is set otherwise.
bool QueryComposition(bool* enabled);
// Switches desktop composition on or off: 0 on success, else a failure code.
int32_t EnableComposition(bool on);

// Headless only.
void ScriptDesktopMode(const DisplayMode& mode);  // width 0: no display
// Composition: available false makes the query fail; enabled is its answer.
void ScriptComposition(bool available, bool enabled);

void ResetDisplay();

}  // namespace plat
