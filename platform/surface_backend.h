// What a back end of the window canvases (platform/surface.h) does after
// a blit changed a canvas: the headless one records the blit with a hash of
// the canvas, the real one has nothing to do yet (the canvas is not shown
// on the screen).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/surface.h"

namespace plat::detail {

// A blit's rectangles, as StretchDIBits took them.
struct BlitRects {
  int32_t dx, dy, dw, dh;
  int32_t sx, sy, sw, sh;
};

struct SurfaceBackend {
  // Called with the canvas's lock held.
  void (*blitted)(WindowHandle window, const BlitRects& rects, const std::vector<uint32_t>& canvas);
};

extern const SurfaceBackend HEADLESS_SURFACE;  // platform/headless/surface.cpp
extern const SurfaceBackend SDL_SURFACE;       // platform/sdl/surface.cpp

}  // namespace plat::detail
