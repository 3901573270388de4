/*
 * Holds each window's persistent 32-bit canvas and an optional overlay. A set records which
 * canvases must reach the screen again. StretchDIBits copies bitmap pixels into a canvas under
 * g_surfaceMutex. It tells the installed back end about the blit and marks the window changed.
 * ShowChangedCanvases later takes the changed set, composes each canvas with its overlay, and
 * passes the copy to the back end's show. Overlay changes and explicit marks only flag windows
 * that already have a canvas. Reset clears all state, and also the headless frame dump and blit
 * hashing.
 */
#include "platform/desktop/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "platform/core/backend_set.h"
#include "platform/core/pages.h"
#include "platform/desktop/surface_backend.h"

namespace plat {
namespace {
struct Canvas {
  int32_t width = 0;
  int32_t height = 0;
  // Pages of its own: the first frame writes the whole canvas.
  PixelPages pixels;
};
struct Overlay {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};
std::mutex g_surfaceMutex;
std::map<WindowHandle, Canvas> g_canvases;
std::map<WindowHandle, Overlay> g_overlays;
std::set<WindowHandle> g_changed;  // canvases to show again

void Resize(Canvas& c, int32_t width, int32_t height) {
  // Negative sizes become 0, and the product is formed in size_t so large sides do not overflow
  // int32.
  c.width = width > 0 ? width : 0;
  c.height = height > 0 ? height : 0;
  c.pixels.Assign(static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
}
// The canvas's pixels with the window's overlay over them, clipped.
std::vector<uint32_t> Composed(WindowHandle window, const Canvas& c) {
  std::vector<uint32_t> pixels(c.pixels.data(), c.pixels.data() + c.pixels.size());
  auto it = g_overlays.find(window);
  if (it == g_overlays.end()) return pixels;
  const Overlay& o = it->second;
  // Clips the overlay to the canvas: with o.x = -10, width 50 and a canvas 30 wide, x0 = 10 and x1
  // = 40, so overlay columns 10 to 39 land on canvas columns 0 to 29.
  const int32_t x0 = std::max(0, -o.x);
  const int32_t x1 = std::min(o.width, c.width - o.x);
  for (int32_t y = std::max(0, -o.y); x0 < x1 && y < o.height && o.y + y < c.height; ++y)
    std::memcpy(&pixels[static_cast<size_t>(o.y + y) * c.width + (o.x + x0)],
                &o.pixels[static_cast<size_t>(y) * o.width + x0], static_cast<size_t>(x1 - x0) * 4);
  return pixels;
}
}  // namespace

bool StretchDIBits(WindowHandle window, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                   int32_t sw, int32_t sh, const BlitSource& source) {
  // source.height may be negative (top-down rows), so only zero is rejected there.
  if (window == 0 || source.pixels == nullptr || source.width <= 0 || source.height == 0 || dw == 0 || dh == 0 ||
      sw == 0 || sh == 0)
    return false;
  std::lock_guard<std::mutex> lock(g_surfaceMutex);
  Canvas& c = g_canvases[window];
  // A window's first blit sizes its canvas to reach the far edge of the destination: dx = 10 and
  // dw = -300 give a width of 310.
  if (c.width == 0 || c.height == 0) Resize(c, dx + std::abs(dw), dy + std::abs(dh));
  const bool topDown = source.height < 0;
  const int64_t bmpH = topDown ? -static_cast<int64_t>(source.height) : source.height;
  const auto* src = static_cast<const uint32_t*>(source.pixels);
  // This fast path is taken only when the copy is unscaled and unmirrored; any other shape goes
  // through the per-pixel loop below.
  if (dw == sw && dh == sh && dw > 0 && dh > 0) {
    // 1:1: whole rows of the clipped rectangle at once.
    const int32_t x0 = std::max({0, -dx, -sx});
    const int32_t x1 = std::min({dw, c.width - dx, source.width - sx});
    for (int32_t y = 0; x0 < x1 && y < dh; ++y) {
      const int32_t cy = dy + y;
      const int64_t ry = static_cast<int64_t>(sy) + y;
      if (cy < 0 || cy >= c.height || ry < 0 || ry >= bmpH) continue;
      // Bottom-up bitmaps store the last row first: with bmpH = 100, source row 0 is memory row
      // 99.
      const int64_t memRow = topDown ? ry : bmpH - 1 - ry;
      std::memcpy(&c.pixels[static_cast<size_t>(cy) * c.width + dx + x0], &src[memRow * source.width + sx + x0],
                  static_cast<size_t>(x1 - x0) * 4);
    }
    // The back end is told while g_surfaceMutex is still held, as its interface states.
    detail::Installed().surface->blitted(window, {dx, dy, dw, dh, sx, sy, sw, sh}, {c.pixels.data(), c.pixels.size()});
    g_changed.insert(window);
    return true;
  }
  for (int32_t y = 0; y < std::abs(dh); ++y) {
    const int32_t cy = dy + y;
    if (cy < 0 || cy >= c.height) continue;
    // Nearest sampling by integer division: with dh = 200 and sh = 100, destination row 150 reads
    // source row sy + 75.
    int64_t ry = sy + static_cast<int64_t>(y) * sh / dh;
    if (ry < 0 || ry >= bmpH) continue;
    const int64_t memRow = topDown ? ry : bmpH - 1 - ry;
    for (int32_t x = 0; x < std::abs(dw); ++x) {
      const int32_t cx = dx + x;
      if (cx < 0 || cx >= c.width) continue;
      const int64_t rx = sx + static_cast<int64_t>(x) * sw / dw;
      if (rx < 0 || rx >= source.width) continue;
      c.pixels[static_cast<size_t>(cy) * c.width + cx] = src[memRow * source.width + rx];
    }
  }
  detail::Installed().surface->blitted(window, {dx, dy, dw, dh, sx, sy, sw, sh}, {c.pixels.data(), c.pixels.size()});
  g_changed.insert(window);
  return true;
}

void FramePresented(const uint8_t* bgra, int32_t width, int32_t height) {
  // Takes no lock; the frame is passed straight to the back end.
  if (bgra == nullptr || width <= 0 || height <= 0) return;
  detail::Installed().surface->framePresented(bgra, width, height);
}

std::vector<uint32_t> CanvasPixels(WindowHandle window) {
  std::lock_guard<std::mutex> lock(g_surfaceMutex);
  auto it = g_canvases.find(window);
  return it == g_canvases.end() ? std::vector<uint32_t>{} : Composed(window, it->second);
}

void SetCanvasOverlay(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height,
                      const uint32_t* pixels) {
  if (window == 0 || pixels == nullptr || width <= 0 || height <= 0) return;
  std::lock_guard<std::mutex> lock(g_surfaceMutex);
  Overlay& o = g_overlays[window];
  o.x = x;
  o.y = y;
  o.width = width;
  o.height = height;
  o.pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
  // Windows without a canvas are not marked, since ShowChangedCanvases would skip them anyway.
  if (g_canvases.count(window) != 0) g_changed.insert(window);
}

void ClearCanvasOverlay(WindowHandle window) {
  std::lock_guard<std::mutex> lock(g_surfaceMutex);
  if (g_overlays.erase(window) != 0 && g_canvases.count(window) != 0) g_changed.insert(window);
}

bool CanvasSize(WindowHandle window, int32_t* width, int32_t* height) {
  std::lock_guard<std::mutex> lock(g_surfaceMutex);
  auto it = g_canvases.find(window);
  if (it == g_canvases.end()) return false;
  if (width) *width = it->second.width;
  if (height) *height = it->second.height;
  return true;
}

void SetCanvasSize(WindowHandle window, int32_t width, int32_t height) {
  std::lock_guard<std::mutex> lock(g_surfaceMutex);
  Resize(g_canvases[window], width, height);
  g_changed.insert(window);
}

void detail::MarkCanvasChanged(WindowHandle window) {
  std::lock_guard<std::mutex> lock(g_surfaceMutex);
  if (g_canvases.count(window) != 0) g_changed.insert(window);
}

void detail::MarkAllCanvasesChanged() {
  std::lock_guard<std::mutex> lock(g_surfaceMutex);
  for (const auto& [window, canvas] : g_canvases) g_changed.insert(window);
}

void detail::ShowChangedCanvases() {
  std::set<WindowHandle> changed;
  {
    std::lock_guard<std::mutex> lock(g_surfaceMutex);
    if (g_changed.empty()) return;
    // The set is swapped out, so blits made while canvases are being shown mark them again for the
    // next round.
    changed.swap(g_changed);
  }
  // Without a screen the canvas is not copied out for nothing.
  if (detail::Installed().surface->show == nullptr) return;
  for (WindowHandle window : changed) {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    {
      std::lock_guard<std::mutex> lock(g_surfaceMutex);
      auto it = g_canvases.find(window);
      if (it == g_canvases.end()) continue;
      width = it->second.width;
      height = it->second.height;
      // Composes under the lock into a private copy, so show runs without the lock and blits from
      // other threads can go on.
      pixels = Composed(window, it->second);
    }
    detail::Installed().surface->show(window, width, height, pixels);
  }
}

void ResetSurfaces() {
  {
    std::lock_guard<std::mutex> lock(g_surfaceMutex);
    g_canvases.clear();
    g_overlays.clear();
    g_changed.clear();
  }
  // Called outside g_surfaceMutex.
  detail::ResetFrameDump();
  detail::ResetBlitHashes();
}

}  // namespace plat
