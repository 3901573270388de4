// The real displays: the desktop mode, the displays and their modes from
// SDL; full screen is SDL's, over the desktop's mode or with the display's
// mode switched. SDL asks the window manager for full screen; on a screen
// without one (a bare X server) the window is placed over its display here
// and put back where it was when full screen ends, as a window manager
// would. Composition reads as off
// and switching it succeeds without doing anything: the compositor is not
// ours to switch.
#include "platform/desktop/display.h"

#include <map>
#include <mutex>

#include "platform/desktop/display_backend.h"
#include "platform/sdl/sdl_api.h"
#include "platform/sdl/sdl_support.h"
#include "platform/sdl/sdl_x11.h"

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

// Where each window placed by us over its display was before (SDL's ids).
std::mutex g_placedMutex;
std::map<uint32_t, SDL_Rect> g_placedFrom;

SDL_Rect PlaceOf(SDL_Window* window) {
  SDL_Rect r{};
  SDL_GetWindowPosition(window, &r.x, &r.y);
  SDL_GetWindowSize(window, &r.w, &r.h);
  return r;
}

// Without a window manager: the window over its display (from the place
// it had before SDL's request), or back there.
void PlaceWithoutWindowManager(SDL_Window* window, uint32_t id, bool on, const SDL_Rect& before) {
  std::lock_guard<std::mutex> lock(g_placedMutex);
  if (on) {
    if (!sdl::LacksWindowManagerX11(window)) return;
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) return;
    if (sdl::PlaceWindowX11(window, bounds) && g_placedFrom.count(id) == 0) g_placedFrom.emplace(id, before);
    return;
  }
  auto it = g_placedFrom.find(id);
  if (it == g_placedFrom.end()) return;
  // Out of full screen SDL moves and sizes the window itself, and keeps
  // its own record of the place right (it lays the window out again from
  // that record when its style changes).
  const SDL_Rect r = it->second;
  g_placedFrom.erase(it);
  SDL_SetWindowSize(window, r.w, r.h);
  SDL_SetWindowPosition(window, r.x, r.y);
}

bool SdlFullScreen(uint32_t id, bool on, const DisplayMode* mode) {
  if (!sdl::VideoReady()) return detail::HEADLESS_DISPLAY.fullScreen(id, on, mode);
  SDL_Window* window = SDL_GetWindowFromID(id);
  if (window == nullptr) return false;
  const SDL_Rect before = PlaceOf(window);
  if (!on) {
    const bool done = SDL_SetWindowFullscreen(window, 0) == 0;
    PlaceWithoutWindowManager(window, id, false, before);
    return done;
  }
  if (mode == nullptr) {
    if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
    PlaceWithoutWindowManager(window, id, true, before);
    return true;
  }
  SDL_DisplayMode wanted{};
  wanted.w = mode->width;
  wanted.h = mode->height;
  SDL_DisplayMode found{};
  const int display = SDL_GetWindowDisplayIndex(window);
  if (SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &wanted, &found) == nullptr) return false;
  if (found.w != mode->width || found.h != mode->height) return false;
  if (SDL_SetWindowDisplayMode(window, &found) != 0) return false;
  if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0) return false;
  PlaceWithoutWindowManager(window, id, true, before);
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
    .displayOfWindow = SdlDisplayOfWindow,
    .displayBounds = SdlDisplayBounds,
    .displayModes = SdlDisplayModes,
    .fullScreen = SdlFullScreen,
    .placesFullScreenWindows = true,
    .queryComposition = CompositionOff,
    .enableComposition = IgnoreComposition,
};

}  // namespace plat
