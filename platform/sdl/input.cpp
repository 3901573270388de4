// The real input: the cursor position from the desktop. Without a display
// it answers as the headless back end does.
#include "platform/input.h"

#include <SDL.h>

#include "platform/input_backend.h"
#include "platform/sdl/sdl_support.h"

namespace plat {
namespace {
void DesktopCursorPos(int32_t* x, int32_t* y) {
  if (!sdl::VideoReady()) {
    detail::HEADLESS_INPUT.cursorPos(x, y);
    return;
  }
  int gx = 0, gy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  if (x) *x = gx;
  if (y) *y = gy;
}
}  // namespace

const detail::InputBackend detail::SDL_INPUT = {
    .cursorPos = DesktopCursorPos,
};

}  // namespace plat
