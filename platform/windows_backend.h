// What a back end of the windows (platform/windows.h) provides: the
// window on the screen behind a handle. The shared part keeps the handles,
// their classes and owners, the activation listeners and the raise
// requests; the headless back end makes nothing on a screen (its windows
// have no native id), the real one makes SDL windows.
#pragma once
#include <cstdint>

#include "platform/windows.h"

namespace plat::detail {

struct WindowsBackend {
  // Makes the window on the screen: false when it cannot be made, else
  // true with its native id (0 when the back end has no screen).
  bool (*create)(const WindowCreateParams& params, uint32_t* nativeId);
  void (*destroy)(uint32_t nativeId);
  void (*show)(uint32_t nativeId, bool visible);
  // *x, *y hold the client origin known so far (scripted, else 0, 0); the
  // back end replaces it with the window's own when it can read that.
  void (*clientOrigin)(uint32_t nativeId, int32_t* x, int32_t* y);
  // Restores the window when minimised and brings it to the front (on the
  // thread that made it).
  void (*raise)(uint32_t nativeId);
  // Whether the window is minimised; scripted is what a test set.
  bool (*iconic)(uint32_t nativeId, bool scripted);
};

extern const WindowsBackend HEADLESS_WINDOWS;  // platform/headless/windows.cpp
extern const WindowsBackend SDL_WINDOWS;       // platform/sdl/windows.cpp

}  // namespace plat::detail
