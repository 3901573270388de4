// What a back end of the displays (platform/display.h) provides: the
// headless one a scripted desktop, the real one SDL's.
#pragma once
#include <cstdint>

#include "platform/display.h"

namespace plat::detail {

struct DisplayBackend {
  bool (*desktopMode)(DisplayMode* mode);
  bool (*queryComposition)(bool* enabled);
  int32_t (*enableComposition)(bool on);
};

extern const DisplayBackend HEADLESS_DISPLAY;  // platform/headless/display.cpp
extern const DisplayBackend SDL_DISPLAY;       // platform/sdl/display.cpp

}  // namespace plat::detail
