// The drawn size: how large the script screen is drawn in the main
// window's client area, which the screen modes and the run-control command
// change and the frame buffer follows. Declared here because the scheduler
// (runtime/) calls it. Not built yet: common/drawn_size_standin.cpp fills
// the client area.
#pragma once
#include <cstdint>

namespace vt {

// Fits the drawn size into a client size as the screen mode says, and the
// frame buffer with it: ResizeFrameBuffer's result.
int32_t ComputeDrawnSize(int32_t clientWidth, int32_t clientHeight);

}  // namespace vt
