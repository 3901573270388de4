/*
 * Works out how large the logical screen is drawn in the client area and applies it. DrawnSizeFor
 * is a pure calculation over a DrawnSizeInput. ComputeDrawnSize fills that input from the engine's
 * globals, records the fit kind, then sets the drawn size and resizes the frame buffer, restoring
 * the old size when the resize fails. g_fitKind keeps the last fit for later readers.
 */
#include "common/drawn_size.h"

#include "common/engine_settings.h"
#include "common/screen_state.h"
#include "common/window_record.h"

namespace vt {

uint8_t g_fitKind = FIT_UNSCALED;

bool DrawnSizeFor(const DrawnSizeInput& in, int32_t* width, int32_t* height, uint8_t* fitKind) {
  const int64_t lw = in.logicalWidth > 0 ? in.logicalWidth : 1;
  const int64_t lh = in.logicalHeight > 0 ? in.logicalHeight : 1;
  const int64_t cw = in.clientWidth;
  const int64_t ch = in.clientHeight;
  // The client height the logical ratio gives the whole client width.
  const double q = static_cast<double>(lh) * static_cast<double>(cw) / static_cast<double>(lw);
  // Truncated integer forms of the same ratio: logical 640 x 480 in a 1000 x 600 client gives
  // byWidthH = 480 * 1000 / 640 = 750 and byHeightW = 640 * 600 / 480 = 800.
  const int64_t byWidthH = lh * cw / lw;
  const int64_t byHeightW = lw * ch / lh;
  int64_t w = 0;
  int64_t h = 0;
  uint8_t kind = FIT_UNSCALED;
  if (in.scaleMode == SCALE_FIT || in.maximized) {
    // Fit takes the whole width only when the client is taller than q. In the example, 600 is not
    // above 750, so it takes the whole height and gives 800 x 600. A maximised window always fits,
    // whatever its mode.
    if (static_cast<double>(ch) > q) {
      kind = FIT_CLIENT_WIDTH, w = cw, h = byWidthH;
    } else {
      kind = FIT_CLIENT_HEIGHT, w = byHeightW, h = ch;
    }
  } else if (in.scaleMode == SCALE_COVER) {
    // Cover takes the opposite side: the same example gives 1000 x 750, which overflows the
    // client's height.
    if (static_cast<double>(ch) > q) {
      kind = FIT_CLIENT_HEIGHT, w = byHeightW, h = ch;
    } else {
      kind = FIT_CLIENT_WIDTH, w = cw, h = byWidthH;
    }
  } else if (in.scaleMode == SCALE_STRETCH) {
    kind = FIT_STRETCHED, w = cw, h = ch;
  } else if (in.scaleMode == SCALE_ORIGINAL) {
    kind = FIT_UNSCALED, w = lw, h = lh;
  } else {
    // The outputs are left untouched.
    return false;
  }
  // A cover may overflow the desktop (the presenter shows its middle);
  // anything else larger than the desktop is drawn at the desktop's size.
  if ((in.scaleMode != SCALE_COVER || in.maximized) && (w > in.desktopWidth || h > in.desktopHeight)) {
    w = in.desktopWidth;
    h = in.desktopHeight;
  }
  *width = static_cast<int32_t>(w > INT32_MAX ? INT32_MAX : w);
  *height = static_cast<int32_t>(h > INT32_MAX ? INT32_MAX : h);
  *fitKind = kind;
  return true;
}

int32_t ComputeDrawnSize(int32_t logicalWidth, int32_t logicalHeight, int32_t clientWidth, int32_t clientHeight) {
  DrawnSizeInput in;
  in.logicalWidth = logicalWidth;
  in.logicalHeight = logicalHeight;
  in.clientWidth = clientWidth;
  in.clientHeight = clientHeight;
  in.scaleMode = g_scaleMode;
  in.maximized = g_maximized != 0 && g_fullScreen == 0;
  in.desktopWidth = g_desktopWidth;
  in.desktopHeight = g_desktopHeight;
  // Starts from the current values, so a false from DrawnSizeFor changes nothing and returns 0.
  int32_t w = g_drawnWidth;
  int32_t h = g_drawnHeight;
  uint8_t kind = g_fitKind;
  if (!DrawnSizeFor(in, &w, &h, &kind)) return 0;
  g_fitKind = kind;
  // Nothing to do for an unchanged size, unless the frame buffer does not exist yet.
  if (w == g_drawnWidth && h == g_drawnHeight && g_frameBuffer != nullptr) return 0;
  const int32_t oldWidth = g_drawnWidth;
  const int32_t oldHeight = g_drawnHeight;
  SetDrawnSize(w, h);
  const int32_t failure = ResizeFrameBuffer();
  // The buffer kept its size: so does the picture drawn into it.
  if (failure != 0) SetDrawnSize(oldWidth, oldHeight);
  return failure;
}

int32_t ComputeDrawnSize(int32_t clientWidth, int32_t clientHeight) {
  return ComputeDrawnSize(MainWindow().logicalWidth, MainWindow().logicalHeight, clientWidth, clientHeight);
}

void SetDrawnSize(int32_t width, int32_t height) {
  g_drawnWidth = width;
  g_drawnHeight = height;
}

void ResetDrawnSize() { g_fitKind = FIT_UNSCALED; }

}  // namespace vt
