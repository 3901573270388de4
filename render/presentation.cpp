/*
 * Puts each window's composed root layer on screen. PresentWindow decides whether anything is due:
 * a hidden window or root gets one black paint after a shown frame, a pending repaint request
 * marks the whole root changed, and a changed root goes to PresentFrame. PresentFrame, under
 * g_presentLock, blits sub windows as they are and gives the main window a direct blit, a
 * processor scale into g_frameBuffer followed by BlitFrameBuffer, or a stretching blit, setting
 * the window's bitmap header to match. Each way into the main window adds one to a field of
 * g_presentCounts, and ResetPresentation clears the requests, offsets and counts.
 */
#include "render/presentation.h"

#include <algorithm>
#include <atomic>

#include "common/engine_settings.h"
#include "common/globals.h"
#include "common/screen_state.h"
#include "common/window_record.h"
#include "layers/layer_record.h"
#include "pixels/cpu_features.h"
#include "pixels/scalers.h"
#include "platform/desktop/surface.h"
#include "platform/desktop/windows.h"
#include "script/object_tree.h"

namespace vt {

std::recursive_mutex g_presentLock;
int32_t g_presentOffsetX = 0;
int32_t g_presentOffsetY = 0;
PresentCounts g_presentCounts = {};

namespace {

// One flag per window id, set by RequestRepaint and consumed by the exchange in PresentWindow, so
// one request gives one whole-layer update.
std::atomic<uint8_t> g_repaintRequests[WINDOW_COUNT];

enum class Scaler : uint8_t { NEAREST, BILINEAR };

bool QuitSet() { return g_quitRequested.load(std::memory_order_relaxed) != 0; }

// SSE kernels are there and the settings allow them.
bool SseAllowed() { return g_cpuFeatures.sse2 != 0 && g_engineSettings.sseKernels != 0; }

// Scales the whole layer into g_frameBuffer at the drawn size.
void ScaleIntoFrameBuffer(Scaler scaler, const LayerRecord& layer) {
  auto* destination = reinterpret_cast<uint8_t*>(g_frameBuffer);
  const int32_t w = layer.width;
  const int32_t h = layer.height;
  const ConstPictureView picture = Picture(layer.pixels, w, h);
  if (scaler == Scaler::NEAREST) {
    ++g_presentCounts.nearest;
    // Nearest works in whole pixels: the source rectangle runs from 0 to w-1 and 0 to h-1.
    ScaleNearestThreaded(destination, picture, {{0, 0, w - 1, h - 1}, g_drawnWidth, g_drawnHeight});
    return;
  }
  // The first and last output pixels fall on the layer's first and last.
  const ScaleGeometry geometry{{0, 0, (w - 1) * 100, (h - 1) * 100}, g_drawnWidth * 100, g_drawnHeight * 100};
  // Only bilinear depends on SSE; the nearest path above is threaded either way.
  if (SseAllowed()) {
    ++g_presentCounts.bilinearThreaded;
    ScaleBilinearThreaded(destination, picture, geometry);
  } else {
    ++g_presentCounts.bilinear;
    ScaleBilinear(destination, picture, geometry);
  }
}

// Blits g_frameBuffer 1:1 at the offsets.
void BlitFrameBuffer(const WindowRecord& record, int32_t x, int32_t y) {
  // The negative height marks top-down rows, as for the layer blits; the drawn area is copied at
  // the offsets without stretching.
  const plat::BlitSource source{g_frameBuffer, g_drawnWidth, -g_drawnHeight};
  plat::StretchDIBits(record.handle, x, y, g_drawnWidth, g_drawnHeight, 0, 0, g_drawnWidth, g_drawnHeight, source);
}

// Only the header's width and height change; callers pass a negative height for top-down pictures
// and 1 x 1 for the black pixel.
void SetHeader(WindowRecord* record, int32_t width, int32_t height) {
  record->bitmapInfo.width = width;
  record->bitmapInfo.height = height;
}

}  // namespace

int32_t PresentWindow(WindowRecord* record) {
  ObjectNode* node = record->shownLayer;
  auto* root = node != nullptr ? static_cast<LayerRecord*>(node->payload) : nullptr;
  // Nothing is shown for a hidden window, a missing root payload or a root whose visible is not 1.
  // paintedBlack is set by each presented frame, so the black paint happens once per such spell.
  if (record->visible == 0 || root == nullptr || root->visible != 1) {
    if (record->paintedBlack) {
      record->paintedBlack = 0;
      // One black pixel stretched over the client area.
      static const uint32_t black = 0;
      SetHeader(record, 1, 1);
      // The width rounds down to a multiple of 4 and adds 4, so 638 gives 640 and 640 gives 644:
      // the fill always passes the logical width.
      int32_t width = (record->logicalWidth & ~3) + 4;
      int32_t height = record->logicalHeight;
      plat::Rect client;
      if (plat::GetClientRect(record->handle, &client)) {
        // A client area larger than the script screen (maximised, full
        // screen) is painted whole.
        width = std::max(width, client.Width());
        height = std::max(height, client.Height());
      }
      plat::StretchDIBits(record->handle, 0, 0, width, height, 0, 0, 1, 1, plat::BlitSource{&black, 1, 1});
      ++g_presentCounts.paintedBlack;
    }
    return g_quitRequested.load(std::memory_order_relaxed);
  }
  // An id outside the request table reads slot 0.
  const int index = record->id >= 0 && record->id < WINDOW_COUNT ? record->id : 0;
  // exchange reads and clears in one step, so a request set meanwhile by the paint path is not
  // lost.
  if (g_repaintRequests[index].exchange(0) != 0) {
    root->updateRect = {0, 0, static_cast<int64_t>(root->width) - 1, static_cast<int64_t>(root->height) - 1};
    root->needsCompose = 1;
  }
  if (root->needsCompose) {
    // Re-arms the single black paint for the next time the window or root is hidden.
    record->paintedBlack = 1;
    // The main window's frame as composed, for the headless frame dump.
    if (record == &MainWindow() && root->pixels != nullptr)
      plat::FramePresented(root->pixels, root->width, root->height);
    PresentFrame(record, node);
  }
  return g_quitRequested.load(std::memory_order_relaxed);
}

// The lock is held for the whole present because g_frameBuffer may be reallocated by the window
// procedure. Being recursive, it can be taken again by a thread that already holds it.
void PresentFrame(WindowRecord* record, ObjectNode* node) {
  std::lock_guard<std::recursive_mutex> lock(g_presentLock);
  auto* root = node != nullptr ? static_cast<LayerRecord*>(node->payload) : nullptr;
  if (QuitSet() || root == nullptr || root->pixels == nullptr || root->width <= 0 || root->height <= 0) return;
  const LayerRect& u = root->updateRect;
  // An inverted update rectangle, e.g. x1 = 5 and x2 = 4, is empty and presents nothing.
  if (u.x1 > u.x2 || u.y1 > u.y2) return;
  if (g_drawnWidth <= 0 || g_drawnHeight <= 0) return;

  const int32_t w = root->width;
  const int32_t h = root->height;
  // The header first describes the layer top-down at its own size; the scaling branches overwrite
  // it with the drawn size.
  SetHeader(record, w, -h);
  const plat::BlitSource layer{root->pixels, w, -h};
  const int32_t lx = static_cast<int32_t>(root->x);
  const int32_t ly = static_cast<int32_t>(root->y);

  // Sub windows are never scaled or centred and are not counted: the layer goes 1:1 at its own x
  // and y.
  if (record->id != 0) {
    plat::StretchDIBits(record->handle, lx, ly, w, h, 0, 0, w, h, layer);
    return;
  }
  if (g_frameBuffer == nullptr) return;

  if (g_fullScreen || g_maximized) {
    // A client 1920 wide with a drawn width of 1280 gives an offset of 320; a drawn size larger
    // than the client gives a negative offset.
    g_presentOffsetX = (g_clientWidth - g_drawnWidth) / 2;
    g_presentOffsetY = (g_clientHeight - g_drawnHeight) / 2;
    // Maximised in a window always scales bilinear. Otherwise bilinear needs a mode other than
    // original and the switch at exactly 1, original mode lets the blit stretch w x h to the drawn
    // size, and the rest scales nearest.
    if ((g_maximized && !g_fullScreen) || (g_scaleMode != SCALE_ORIGINAL && g_bilinearScaling == 1)) {
      SetHeader(record, g_drawnWidth, -g_drawnHeight);
      ScaleIntoFrameBuffer(Scaler::BILINEAR, *root);
      BlitFrameBuffer(*record, g_presentOffsetX, g_presentOffsetY);
    } else if (g_scaleMode == SCALE_ORIGINAL) {
      ++g_presentCounts.stretched;
      plat::StretchDIBits(record->handle, g_presentOffsetX, g_presentOffsetY, g_drawnWidth, g_drawnHeight, 0, 0, w, h,
                          layer);
    } else {
      SetHeader(record, g_drawnWidth, -g_drawnHeight);
      ScaleIntoFrameBuffer(Scaler::NEAREST, *root);
      BlitFrameBuffer(*record, g_presentOffsetX, g_presentOffsetY);
    }
    return;
  }

  // Windowed frames are not centred: scaled pictures start at the client's corner, while direct
  // blits use the layer's x and y.
  g_presentOffsetX = g_presentOffsetY = 0;
  // 1:1 only when the drawn size is the layer's whole size: a changed area
  // that happens to have the drawn size is no reason to skip the scaling.
  if (g_drawnWidth == w && g_drawnHeight == h) {
    ++g_presentCounts.direct;
    plat::StretchDIBits(record->handle, lx, ly, w, h, 0, 0, w, h, layer);
    return;
  }
  SetHeader(record, g_drawnWidth, -g_drawnHeight);
  // Here any non-zero switch picks bilinear, unlike the full-screen test, which needs exactly 1.
  ScaleIntoFrameBuffer(g_bilinearScaling == 0 ? Scaler::NEAREST : Scaler::BILINEAR, *root);
  BlitFrameBuffer(*record, 0, 0);
}

void PaintWindowBlack(const WindowRecord& record) {
  static const uint32_t black = 0;
  // max with 1 keeps the destination at least 1 x 1 while the client size is still zero.
  plat::StretchDIBits(record.handle, 0, 0, std::max(g_clientWidth, 1), std::max(g_clientHeight, 1), 0, 0, 1, 1,
                      plat::BlitSource{&black, 1, 1});
}

void RequestRepaint(WindowRecord* record) {
  // Ids outside the table are ignored.
  if (record->id >= 0 && record->id < WINDOW_COUNT) g_repaintRequests[record->id].store(1);
}

void ResetPresentation() {
  for (auto& r : g_repaintRequests) r.store(0);
  g_presentOffsetX = g_presentOffsetY = 0;
  g_presentCounts = {};
}

}  // namespace vt
