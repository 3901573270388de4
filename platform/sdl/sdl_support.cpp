#include "platform/sdl/sdl_support.h"

#include <mutex>

#include "platform/sdl/sdl_api.h"
#include "platform/sdl/sdl_x11.h"

namespace plat::sdl {

bool VideoReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    // The engine decides when the program ends: closing the last window or
    // a signal arrives as a message, never as an end of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A click that gives a window the focus reaches it too. Without this,
    // SDL drops a press it reads within 10 ms of reading the focus change,
    // which a busy frame makes common: both wait in the same poll.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    ready = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    const char* driver = ready ? SDL_GetCurrentVideoDriver() : nullptr;
    if (driver != nullptr && SDL_strcasecmp(driver, "x11") == 0) {
      WatchDisplayConnectionX11();
      KeepXErrorsNonFatalX11();
    }
  });
  return ready;
}

bool DialogsVisible() {
  if (!VideoReady()) return false;
  // Without a display SDL falls back to a driver that draws nowhere: the
  // windows still work for the engine, but a dialog there could never be
  // seen nor answered.
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0;
}

}  // namespace plat::sdl
