// What a back end of the tray (platform/desktop/tray.h) provides: showing,
// changing and removing the one icon. The shared part keeps the icon and
// posts its clicks.
#pragma once
#include "platform/desktop/tray.h"

namespace plat::detail {

struct TrayBackend {
  // Shows the icon or changes it (modify true): false when there is no tray.
  bool (*show)(const TrayIcon& icon, bool modify);
  void (*remove)();
};

extern const TrayBackend HEADLESS_TRAY;  // platform/headless/tray.cpp
extern const TrayBackend SDL_TRAY;       // platform/sdl/tray.cpp

}  // namespace plat::detail
