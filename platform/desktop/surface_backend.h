// What a back end of the window canvases (platform/desktop/surface.h) does after
// a blit changed a canvas, and how a changed canvas reaches the screen: the
// headless one records the blit (with a hash of the canvas where one is
// read) and shows nothing, the real one shows the canvas 1:1 through an SDL streaming
// texture on the main thread.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/desktop/surface.h"

namespace plat::detail {

// A blit's rectangles, as StretchDIBits took them.
struct BlitRects {
  int32_t dx, dy, dw, dh;
  int32_t sx, sy, sw, sh;
};

struct SurfaceBackend {
  // Called with the canvas's lock held.
  void (*blitted)(WindowHandle window, const BlitRects& rects, std::span<const uint32_t> canvas);
  // A presented frame (see FramePresented).
  void (*framePresented)(const uint8_t* bgra, int32_t width, int32_t height);
  // Puts a canvas on the screen (main thread); null where there is none.
  void (*show)(WindowHandle window, int32_t width, int32_t height, const std::vector<uint32_t>& canvas);
};

// The canvas must be shown again (a blit, an exposed or resized window).
void MarkCanvasChanged(WindowHandle window);
// Every canvas must be shown again (what a pseudo-window stands for, drawn
// over the windows' pictures, appeared or went).
void MarkAllCanvasesChanged();
// Shows every changed canvas (main thread; the window layer calls it while
// it reads the window manager's events).
void ShowChangedCanvases();

// The headless frame dump (platform/headless/frame_dump.cpp): dumps one
// presented frame; ResetFrameDump starts again (numbers from 1, frames.txt
// new).
void DumpHeadlessFrame(const uint8_t* bgra, int32_t width, int32_t height);
void ResetFrameDump();
// True when VANTIR_FRAME_DUMP names a folder.
bool FrameDumpWanted();
// The headless blit records without hashes again (RecordBlitHashes).
void ResetBlitHashes();

extern const SurfaceBackend HEADLESS_SURFACE;  // platform/headless/surface.cpp
extern const SurfaceBackend SDL_SURFACE;       // platform/sdl/surface.cpp

}  // namespace plat::detail
