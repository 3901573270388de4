// The real displays: the desktop mode, the displays and their modes from
// SDL; full screen is SDL's, over the desktop's mode or with the display's
// mode switched. Composition reads as off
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

DisplayMode FromSdl(const SDL_DisplayMode& m) {
  return {m.w, m.h, static_cast<int32_t>(SDL_BYTESPERPIXEL(m.format)) * 8, m.refresh_rate};
}

int32_t SdlDisplayOfWindow(uint32_t id) {
  if (!sdl::VideoReady()) return 0;
  SDL_Window* window = SDL_GetWindowFromID(id);
  const int index = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
  return index > 0 ? index : 0;
}

bool SdlDisplayBounds(int32_t display, Rect* bounds, DisplayMode* current) {
  if (!sdl::VideoReady()) return detail::HEADLESS_DISPLAY.displayBounds(display, bounds, current);
  SDL_Rect r;
  SDL_DisplayMode m{};
  if (SDL_GetDisplayBounds(display, &r) != 0 || SDL_GetCurrentDisplayMode(display, &m) != 0) return false;
  *bounds = {r.x, r.y, r.x + r.w, r.y + r.h};
  *current = FromSdl(m);
  return true;
}

std::vector<DisplayMode> SdlDisplayModes(int32_t display) {
  if (!sdl::VideoReady()) return detail::HEADLESS_DISPLAY.displayModes(display);
  std::vector<DisplayMode> modes;
  const int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode m{};
    if (SDL_GetDisplayMode(display, i, &m) == 0) modes.push_back(FromSdl(m));
  }
  return modes;
}

bool SdlFullScreen(uint32_t id, bool on, const DisplayMode* mode) {
  if (!sdl::VideoReady()) return detail::HEADLESS_DISPLAY.fullScreen(id, on, mode);
  SDL_Window* window = SDL_GetWindowFromID(id);
  if (window == nullptr) return false;
  if (!on) return SDL_SetWindowFullscreen(window, 0) == 0;
  if (mode == nullptr) return SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
  SDL_DisplayMode wanted{};
  wanted.w = mode->width;
  wanted.h = mode->height;
  SDL_DisplayMode found{};
  const int display = SDL_GetWindowDisplayIndex(window);
  if (SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &wanted, &found) == nullptr) return false;
  if (found.w != mode->width || found.h != mode->height) return false;
  if (SDL_SetWindowDisplayMode(window, &found) != 0) return false;
  return SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0;
}

bool CompositionOff(bool* enabled) {
  *enabled = false;
  return true;
}

int32_t IgnoreComposition(bool) { return 0; }
}  // namespace

const detail::DisplayBackend detail::SDL_DISPLAY = {
    .desktopMode = SdlDesktopMode,
    .displayOfWindow = SdlDisplayOfWindow,
    .displayBounds = SdlDisplayBounds,
    .displayModes = SdlDisplayModes,
    .fullScreen = SdlFullScreen,
    .queryComposition = CompositionOff,
    .enableComposition = IgnoreComposition,
};

}  // namespace plat
