// What a back end of the displays (platform/desktop/display.h) provides: the
// headless one a scripted desktop, the real one SDL's.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/desktop/display.h"

namespace plat::detail {

struct DisplayBackend {
  bool (*desktopMode)(DisplayMode* mode);
  int32_t (*displayOfWindow)(uint32_t nativeId);
  bool (*displayBounds)(int32_t display, Rect* bounds, DisplayMode* current);
  std::vector<DisplayMode> (*displayModes)(int32_t display);
  // Full screen on (mode null: over the desktop's mode) or off.
  bool (*fullScreen)(uint32_t nativeId, bool on, const DisplayMode* mode);
  // Whether a window manager places a window that goes full screen (and
  // back) and reports it as events; false: the shared part places it.
  bool placesFullScreenWindows;
  bool (*queryComposition)(bool* enabled);
  int32_t (*enableComposition)(bool on);
};

extern const DisplayBackend HEADLESS_DISPLAY;  // platform/headless/display.cpp
extern const DisplayBackend SDL_DISPLAY;       // platform/sdl/display.cpp

}  // namespace plat::detail
