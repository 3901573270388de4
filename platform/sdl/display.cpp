// The real displays: the desktop mode from SDL. Composition reads as off
// and switching it succeeds without doing anything: the compositor is not
// ours to switch.
#include "platform/display.h"

#include <SDL.h>

#include "platform/display_backend.h"
#include "platform/sdl/sdl_support.h"

namespace plat {
namespace {
bool SdlDesktopMode(DisplayMode* mode) {
  if (!sdl::VideoReady()) return false;
  SDL_DisplayMode sdlMode{};
  if (SDL_GetDesktopDisplayMode(0, &sdlMode) != 0) return false;
  mode->width = sdlMode.w;
  mode->height = sdlMode.h;
  mode->bitsPerPixel = static_cast<int32_t>(SDL_BYTESPERPIXEL(sdlMode.format)) * 8;
  mode->refreshHz = sdlMode.refresh_rate;
  return true;
}

bool CompositionOff(bool* enabled) {
  *enabled = false;
  return true;
}

int32_t IgnoreComposition(bool) { return 0; }
}  // namespace

const detail::DisplayBackend detail::SDL_DISPLAY = {
    .desktopMode = SdlDesktopMode,
    .queryComposition = CompositionOff,
    .enableComposition = IgnoreComposition,
};

}  // namespace plat
