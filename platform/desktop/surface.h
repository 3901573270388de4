// Putting pixels into a window's client area (the GDI stretch blit the
// engine uses). Every window has one persistent BGRX canvas of its client
// size, which any thread may blit into; the main thread shows a changed
// canvas 1:1 on the screen while it reads its messages (the engine scales,
// never the screen). The headless back end records every blit, with a hash
// of the canvas where one is read.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/desktop/messages.h"

namespace plat {

struct BlitSource {
  const void* pixels = nullptr;  // 32-bit BGRX pixels
  int32_t width = 0;             // bitmap width
  int32_t height = 0;            // bitmap height; negative = rows top-down
};

// Stretches the source rectangle (sx, sy, sw, sh) of the bitmap into the
// destination rectangle (dx, dy, dw, dh) of the window's canvas, nearest
// sampling, copying the pixels.
bool StretchDIBits(WindowHandle window, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                   int32_t sw, int32_t sh, const BlitSource& source);

// A frame the engine presents: the window's composed picture (BGRA, rows
// top-down, no padding). The headless back end dumps it where
// VANTIR_FRAME_DUMP names a folder: a line "number time-ms width height
// crc32" in frames.txt (numbers from 1, CRC-32 of the BGRA bytes) and,
// unless VANTIR_FRAME_DUMP_PNG=0, frame-NNNNNN.png without the alpha, as a
// window shows it. A relative folder is taken from the folder the program
// was started from. The real back end does nothing with it.
void FramePresented(const uint8_t* bgra, int32_t width, int32_t height);

// The window's canvas as it stands (for tests and the presenter).
std::vector<uint32_t> CanvasPixels(WindowHandle window);
// The canvas's size; false when the window has none.
bool CanvasSize(WindowHandle window, int32_t* width, int32_t* height);
// Gives the canvas a new size, cleared to black (the window layer follows
// the client size with it).
void SetCanvasSize(WindowHandle window, int32_t width, int32_t height);
// One overlay per window (a movie's picture): width x height BGRA pixels
// at (x, y) of the client area, shown over the canvas and clipped to it
// until cleared; CanvasPixels includes it. Setting copies the pixels.
void SetCanvasOverlay(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* pixels);
void ClearCanvasOverlay(WindowHandle window);

// Headless only: each blit's record ("StretchDIBits", "window=W dst=X,Y,W,H
// src=X,Y,W,H") ends with " hash=" and XXH3's 64 bits of the canvas after
// the blit (16 hexadecimal digits) while a test asks for it here, or while
// VANTIR_FRAME_DUMP names a folder. Off after a reset.
void RecordBlitHashes(bool on);

void ResetSurfaces();

}  // namespace plat
