// The real cursor: SDL's system cursors, colour cursors made from the
// pixels, SDL_ShowCursor for the count's crossings and SDL's warp.
#include "platform/desktop/cursor.h"

#include "platform/desktop/cursor_backend.h"
#include "platform/sdl/sdl_api.h"
#include "platform/sdl/sdl_support.h"

namespace plat {
namespace {

// Without video this does nothing; unlike some of the other entries, it has no headless
// counterpart to ask.
void SdlVisible(bool shown) {
  if (!sdl::VideoReady()) return;
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

// Maps the shape to SDL's cursor of the same look, and to the arrow for any shape without one. The
// handle is the SDL_Cursor pointer as an integer, 0 when SDL could not make the cursor, and
// SdlDestroyCursor frees it.
uintptr_t SdlSystemCursor(SystemCursor shape) {
  if (!sdl::VideoReady()) return detail::HEADLESS_CURSOR.system(shape);
  SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
  switch (shape) {
    case SystemCursor::IBEAM:
      id = SDL_SYSTEM_CURSOR_IBEAM;
      break;
    case SystemCursor::WAIT:
      id = SDL_SYSTEM_CURSOR_WAIT;
      break;
    case SystemCursor::CROSS:
      id = SDL_SYSTEM_CURSOR_CROSSHAIR;
      break;
    case SystemCursor::SIZE_NWSE:
      id = SDL_SYSTEM_CURSOR_SIZENWSE;
      break;
    case SystemCursor::SIZE_NESW:
      id = SDL_SYSTEM_CURSOR_SIZENESW;
      break;
    case SystemCursor::SIZE_WE:
      id = SDL_SYSTEM_CURSOR_SIZEWE;
      break;
    case SystemCursor::SIZE_NS:
      id = SDL_SYSTEM_CURSOR_SIZENS;
      break;
    case SystemCursor::SIZE_ALL:
      id = SDL_SYSTEM_CURSOR_SIZEALL;
      break;
    case SystemCursor::NO:
      id = SDL_SYSTEM_CURSOR_NO;
      break;
    case SystemCursor::HAND:
      id = SDL_SYSTEM_CURSOR_HAND;
      break;
    case SystemCursor::APP_STARTING:
      id = SDL_SYSTEM_CURSOR_WAITARROW;
      break;
    default:  // the up arrow and the help cursor have no SDL shape
      break;
  }
  return reinterpret_cast<uintptr_t>(SDL_CreateSystemCursor(id));
}

// Wraps the caller's pixels in place as a 32-bit surface with rows width * 4 bytes apart, so a
// 32-pixel row spans 128 bytes. SDL's ARGB8888 is a packed format, so on a little-endian machine
// its bytes lie in memory as B, G, R, A, the bgra order. Gives 0 when the surface cannot be made.
uintptr_t SdlColorCursor(const uint8_t* bgra, int32_t width, int32_t height, int32_t hotX, int32_t hotY) {
  if (!sdl::VideoReady()) return detail::HEADLESS_CURSOR.color(bgra, width, height, hotX, hotY);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(bgra), width, height, 32, width * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return 0;
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
  SDL_FreeSurface(surface);
  return reinterpret_cast<uintptr_t>(cursor);
}

// Handle 0, which a failed creation gives, selects SDL's default cursor instead.
void SdlSetCursor(uintptr_t native) {
  if (!sdl::VideoReady()) return;
  SDL_SetCursor(native != 0 ? reinterpret_cast<SDL_Cursor*>(native) : SDL_GetDefaultCursor());
}

// Handle 0 is skipped, so the result of a failed creation can be passed here.
void SdlDestroyCursor(uintptr_t native) {
  if (native == 0 || !sdl::VideoReady()) return;
  SDL_FreeCursor(reinterpret_cast<SDL_Cursor*>(native));
}

// The position is in desktop coordinates, and sdl::PointerWarped is told the same point right
// after SDL moves the pointer.
void SdlMoveCursor(int32_t x, int32_t y) {
  if (!sdl::VideoReady()) return detail::HEADLESS_CURSOR.move(x, y);
  SDL_WarpMouseGlobal(x, y);
  sdl::PointerWarped(x, y);
}

}  // namespace

const detail::CursorBackend detail::SDL_CURSOR = {
    .visible = SdlVisible,
    .system = SdlSystemCursor,
    .color = SdlColorCursor,
    .set = SdlSetCursor,
    .destroy = SdlDestroyCursor,
    .move = SdlMoveCursor,
};

}  // namespace plat
