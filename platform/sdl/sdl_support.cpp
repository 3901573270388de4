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
  const uint32_t defaultButton = (flags & 0xF00) == MB_DEFBUTTON3 ? 2 : (flags & 0xF00) == MB_DEFBUTTON2 ? 1 : 0;
  auto add = [&](int id, const char* label) {
    buttons[count].flags = count == static_cast<int>(defaultButton) ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
    if (id == IDCANCEL || (set == MB_OK && id == IDOK)) buttons[count].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons[count].buttonid = id;
    buttons[count].text = label;
    ++count;
  };
  if (set == MB_YESNO || set == MB_YESNOCANCEL) {
    add(IDYES, "はい");
    add(IDNO, "いいえ");
    if (set == MB_YESNOCANCEL) add(IDCANCEL, "キャンセル");
  } else if (set == MB_OKCANCEL) {
    add(IDOK, "OK");
    add(IDCANCEL, "キャンセル");
  } else {
    add(IDOK, "OK");
  }
  // A default past the last button falls back to the first.
  if (static_cast<int>(defaultButton) >= count) buttons[0].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
  uint32_t kind = SDL_MESSAGEBOX_INFORMATION;
  if ((flags & 0xF0) == MB_ICONHAND) kind = SDL_MESSAGEBOX_ERROR;
  if ((flags & 0xF0) == MB_ICONEXCLAMATION) kind = SDL_MESSAGEBOX_WARNING;
  SDL_MessageBoxData data{};
  data.flags = kind;
  data.title = captionUtf8.c_str();
  data.message = textUtf8.c_str();
  data.numbuttons = count;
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
    if (set == MB_OK || set == MB_OKCANCEL || set == MB_YESNOCANCEL) {
      *answer = set == MB_OK ? IDOK : IDCANCEL;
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
