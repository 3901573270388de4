// What a back end of the cursor (platform/desktop/cursor.h) provides: the shared
// part keeps the show count and the handles; the back end shows the
// cursor, or records it.
#pragma once
#include <cstdint>

#include "platform/desktop/cursor.h"

namespace plat::detail {

struct CursorBackend {
  // The count crossed into shown (true) or hidden (false).
  void (*visible)(bool shown);
  // A native cursor for a system shape, or of pixels; 0 when it failed.
  uintptr_t (*system)(SystemCursor shape);
  uintptr_t (*color)(const uint8_t* bgra, int32_t width, int32_t height, int32_t hotX, int32_t hotY);
  void (*set)(uintptr_t native);
  void (*destroy)(uintptr_t native);
  void (*move)(int32_t x, int32_t y);
};

extern const CursorBackend HEADLESS_CURSOR;  // platform/headless/cursor.cpp
extern const CursorBackend SDL_CURSOR;       // platform/sdl/cursor.cpp

}  // namespace plat::detail
