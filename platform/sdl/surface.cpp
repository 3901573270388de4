// The real canvases on the screen: each window gets a software renderer
// and a streaming texture of its canvas's size; a changed canvas is copied
// into the texture and put at the client area's top-left corner 1:1, so
// that the screen shows exactly the canvas's pixels (the engine scales,
// never SDL). A window's menu strip lies above the client area, and is
// drawn after the canvas.
#include "platform/desktop/surface.h"

#include <map>
#include <mutex>

#include "platform/desktop/surface_backend.h"
#include "platform/desktop/windows_backend.h"
#include "platform/sdl/sdl_api.h"
#include "platform/sdl/sdl_menu_bar.h"
#include "platform/sdl/sdl_support.h"

namespace plat {
namespace {
struct Screen {
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};
// Main thread only, like every SDL video call.
std::map<uint32_t, Screen> g_screens;

// The last canvas below the window's strip, then the strip.
void Present(SDL_Window* window, uint32_t id, const Screen& s) {
  SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  SDL_RenderClear(s.renderer);
  const SDL_Rect where{0, sdl::MenuStripHeight(id), s.width, s.height};
  SDL_RenderCopy(s.renderer, s.texture, nullptr, &where);
  sdl::DrawMenuStrip(s.renderer, window, id);
  SDL_RenderPresent(s.renderer);
}

void NothingToRecord(WindowHandle, const detail::BlitRects&, std::span<const uint32_t>) {}

void ShowCanvas(WindowHandle window, int32_t width, int32_t height, const std::vector<uint32_t>& canvas) {
  const uint32_t id = detail::NativeWindowId(window);
  SDL_Window* sdlWindow = id != 0 ? SDL_GetWindowFromID(id) : nullptr;
  if (sdlWindow == nullptr || width <= 0 || height <= 0) return;
  Screen& s = g_screens[id];
  if (s.renderer == nullptr) {
    s.renderer = SDL_CreateRenderer(sdlWindow, -1, SDL_RENDERER_SOFTWARE);
    if (s.renderer == nullptr) return;
  }
  if (s.texture == nullptr || s.width != width || s.height != height) {
    if (s.texture != nullptr) SDL_DestroyTexture(s.texture);
    // ARGB8888 is B, G, R, A in memory on this byte order: the canvas's BGRX.
    s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (s.texture == nullptr) return;
    SDL_SetTextureBlendMode(s.texture, SDL_BLENDMODE_NONE);
    s.width = width;
    s.height = height;
  }
  SDL_UpdateTexture(s.texture, nullptr, canvas.data(), width * 4);
  Present(sdlWindow, id, s);
}
void NoDump(const uint8_t*, int32_t, int32_t) {}
}  // namespace

void sdl::PresentWindowAgain(uint32_t nativeId) {
  auto it = g_screens.find(nativeId);
  SDL_Window* window = SDL_GetWindowFromID(nativeId);
  if (it == g_screens.end() || it->second.texture == nullptr || window == nullptr) return;
  Present(window, nativeId, it->second);
}

void sdl::ForgetWindowScreen(uint32_t nativeId) {
  auto it = g_screens.find(nativeId);
  if (it == g_screens.end()) return;
  if (it->second.texture != nullptr) SDL_DestroyTexture(it->second.texture);
  if (it->second.renderer != nullptr) SDL_DestroyRenderer(it->second.renderer);
  g_screens.erase(it);
}

const detail::SurfaceBackend detail::SDL_SURFACE = {
    .blitted = NothingToRecord,
    .framePresented = NoDump,
    .show = ShowCanvas,
};

}  // namespace plat
