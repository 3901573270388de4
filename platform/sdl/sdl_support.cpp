#include "platform/sdl/sdl_support.h"

#include <SDL.h>

#include <mutex>

#include "platform/dialogs.h"

namespace plat::sdl {

bool VideoReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; });
  return ready;
}

bool DesktopMode(int32_t* width, int32_t* height, int32_t* bitsPerPixel, int32_t* refreshHz) {
  if (!VideoReady()) return false;
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
  *width = mode.w;
  *height = mode.h;
  *bitsPerPixel = static_cast<int32_t>(SDL_BYTESPERPIXEL(mode.format)) * 8;
  *refreshHz = mode.refresh_rate;
  return true;
}

bool ShowMessageBox(const std::string& captionUtf8, const std::string& textUtf8, uint32_t flags, int* answer) {
  if (!VideoReady()) return false;
  SDL_MessageBoxButtonData buttons[3];
  int count = 0;
  const uint32_t set = flags & 0xF;
  const bool second = (flags & MB_DEFBUTTON2) != 0;
  auto add = [&](int id, const char* label, bool isDefault) {
    buttons[count].flags = isDefault ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
    buttons[count].buttonid = id;
    buttons[count].text = label;
    ++count;
  };
  if (set == MB_YESNO || set == MB_YESNOCANCEL) {
    add(IDYES, "はい", !second);
    add(IDNO, "いいえ", second);
    if (set == MB_YESNOCANCEL) add(IDCANCEL, "キャンセル", false);
  } else if (set == MB_OKCANCEL) {
    add(IDOK, "OK", !second);
    add(IDCANCEL, "キャンセル", second);
  } else {
    add(IDOK, "OK", true);
  }
  uint32_t kind = SDL_MESSAGEBOX_INFORMATION;
  if ((flags & 0xF0) == MB_ICONHAND) kind = SDL_MESSAGEBOX_ERROR;
  if ((flags & 0xF0) == MB_ICONEXCLAMATION) kind = SDL_MESSAGEBOX_WARNING;
  SDL_MessageBoxData data{};
  data.flags = kind;
  data.title = captionUtf8.c_str();
  data.message = textUtf8.c_str();
  data.numbuttons = count;
  data.buttons = buttons;
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return false;
  *answer = pressed < 0 ? (set == MB_OK ? IDOK : IDCANCEL) : pressed;
  return true;
}

bool GlobalMouse(int32_t* x, int32_t* y) {
  if (!VideoReady()) return false;
  int gx = 0, gy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  if (x) *x = gx;
  if (y) *y = gy;
  return true;
}

uint32_t CreateWindow(const std::string& titleUtf8, int32_t width, int32_t height, bool visible) {
  if (!VideoReady()) return 0;
  SDL_Window* window =
      SDL_CreateWindow(titleUtf8.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width > 0 ? width : 1,
                       height > 0 ? height : 1, visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
  return window != nullptr ? SDL_GetWindowID(window) : 0;
}

void DestroyWindow(uint32_t id) {
  if (SDL_Window* window = SDL_GetWindowFromID(id)) SDL_DestroyWindow(window);
}

void ShowWindow(uint32_t id, bool show) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  if (window == nullptr) return;
  if (show)
    SDL_ShowWindow(window);
  else
    SDL_HideWindow(window);
}

bool WindowPosition(uint32_t id, int32_t* x, int32_t* y) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  if (window == nullptr) return false;
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(window, &wx, &wy);
  if (x) *x = wx;
  if (y) *y = wy;
  return true;
}

void RaiseWindow(uint32_t id) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  if (window == nullptr) return;
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0) SDL_RestoreWindow(window);
  SDL_RaiseWindow(window);
}

}  // namespace plat::sdl
