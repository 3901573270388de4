#include "platform/sdl/sdl_support.h"

#include <SDL.h>

#include <mutex>

#include "platform/dialogs.h"
#include "platform/sdl/sdl_message_dialog.h"

namespace plat::sdl {

bool VideoReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; });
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
  if (!DialogsVisible()) return false;
  const MessageBoxButtons set = ButtonsOf(flags);
  SDL_MessageBoxButtonData buttons[3];
  for (int i = 0; i < set.count; ++i) {
    buttons[i].flags = i == set.defaultIndex ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
    if (set.ids[i] == set.escapeId) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons[i].buttonid = set.ids[i];
    buttons[i].text = set.labels[i];
  }
  uint32_t kind = SDL_MESSAGEBOX_INFORMATION;
  if ((flags & 0xF0) == MB_ICONHAND) kind = SDL_MESSAGEBOX_ERROR;
  if ((flags & 0xF0) == MB_ICONEXCLAMATION) kind = SDL_MESSAGEBOX_WARNING;
  SDL_MessageBoxData data{};
  data.flags = kind;
  data.title = captionUtf8.c_str();
  data.message = textUtf8.c_str();
  data.numbuttons = set.count;
  data.buttons = buttons;
  for (;;) {
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return false;
    if (pressed >= 0) {
      *answer = pressed;
      return true;
    }
    // Closed without a button: a box with OK or Cancel answers with it; a
    // Yes/No box cannot be closed that way, so it is shown again.
    if (set.escapeId != 0) {
      *answer = set.escapeId;
      return true;
    }
  }
}

bool SetClipboardText(const std::string& textUtf8, bool* written) {
  if (!VideoReady()) return false;
  *written = SDL_SetClipboardText(textUtf8.c_str()) == 0;
  return true;
}

bool GetClipboardText(std::optional<std::string>* textUtf8) {
  if (!VideoReady()) return false;
  textUtf8->reset();
  if (SDL_HasClipboardText() != SDL_TRUE) return true;
  if (char* text = SDL_GetClipboardText()) {
    if (text[0] != '\0') *textUtf8 = std::string(text);
    SDL_free(text);
  }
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
