// Stand-in for common/drawn_size.h until the screen modes are built: the
// drawn picture fills the client area.
#include "common/drawn_size.h"
#include "common/screen_state.h"

namespace vt {

int32_t ComputeDrawnSize(int32_t clientWidth, int32_t clientHeight) {
  g_drawnWidth = clientWidth;
  g_drawnHeight = clientHeight;
  g_drawnOffsetX = 0;
  g_drawnOffsetY = 0;
  return ResizeFrameBuffer();
}

}  // namespace vt
