// The real windows: one SDL window behind each handle, by its SDL window id.
#include "platform/windows.h"

#include <SDL.h>

#include "platform/cp932.h"
#include "platform/sdl/sdl_support.h"
#include "platform/windows_backend.h"

namespace plat {
namespace {
// A window of the given client size, hidden unless visible.
bool CreateSdlWindow(const WindowCreateParams& params, uint32_t* nativeId) {
  *nativeId = 0;
  if (!sdl::VideoReady()) return false;
  const std::string title = Cp932ToUtf8(params.title);
  SDL_Window* window = SDL_CreateWindow(
      title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, params.clientWidth > 0 ? params.clientWidth : 1,
      params.clientHeight > 0 ? params.clientHeight : 1, params.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
  if (window != nullptr) *nativeId = SDL_GetWindowID(window);
  return *nativeId != 0;
}

void DestroySdlWindow(uint32_t id) {
  if (SDL_Window* window = SDL_GetWindowFromID(id)) SDL_DestroyWindow(window);
}

void ShowSdlWindow(uint32_t id, bool visible) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  if (window == nullptr) return;
  if (visible)
    SDL_ShowWindow(window);
  else
    SDL_HideWindow(window);
}

// Where the window's client area starts on the screen.
void SdlWindowOrigin(uint32_t id, int32_t* x, int32_t* y) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  if (window == nullptr) return;
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(window, &wx, &wy);
  *x = wx;
  *y = wy;
}

void RaiseSdlWindow(uint32_t id) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  if (window == nullptr) return;
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0) SDL_RestoreWindow(window);
  SDL_RaiseWindow(window);
}
bool SdlWindowIconic(uint32_t id, bool) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
}
}  // namespace

const detail::WindowsBackend detail::SDL_WINDOWS = {
    .create = CreateSdlWindow,
    .destroy = DestroySdlWindow,
    .show = ShowSdlWindow,
    .clientOrigin = SdlWindowOrigin,
    .raise = RaiseSdlWindow,
    .iconic = SdlWindowIconic,
};

}  // namespace plat
