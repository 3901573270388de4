// The drawn size: how large the script screen is drawn in the main
// window's client area, which the screen modes, the window procedure and
// the run-control command change and the frame buffer follows. Declared
// here because the scheduler (runtime/) calls it; the screen modes
// (desktop/screen_modes.h) report its failures, which this floor cannot.
#pragma once
#include <cstdint>

namespace vt {

// How the last drawn size was found (the presenter reads it).
inline constexpr uint8_t FIT_UNSCALED = 0;
inline constexpr uint8_t FIT_CLIENT_WIDTH = 1;   // the whole client width
inline constexpr uint8_t FIT_CLIENT_HEIGHT = 2;  // the whole client height
inline constexpr uint8_t FIT_STRETCHED = 3;
extern uint8_t g_fitKind;

struct DrawnSizeInput {
  int32_t logicalWidth = 0;
  int32_t logicalHeight = 0;
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  int32_t scaleMode = 0;   // SCALE_*
  bool maximized = false;  // maximised outside full screen: always fitted
  int32_t desktopWidth = 0;
  int32_t desktopHeight = 0;
};

// The drawn size for a client, as the scale mode says: fitted inside the
// client keeping the ratio, covering it, stretched to it or unscaled;
// anything but a cover clamped to the desktop. A logical side of 0 or less
// counts as 1. False for an unknown scale mode (the size stays as it was).
bool DrawnSizeFor(const DrawnSizeInput& in, int32_t* width, int32_t* height, uint8_t* fitKind);

// Sets the drawn size of the main window's logical size in a client size,
// and the frame buffer with it. 0, or ResizeFrameBuffer's error code with
// the drawn size and the buffer left as they were.
int32_t ComputeDrawnSize(int32_t clientWidth, int32_t clientHeight);
int32_t ComputeDrawnSize(int32_t logicalWidth, int32_t logicalHeight, int32_t clientWidth, int32_t clientHeight);
// Sets the drawn size as given and nothing else: the caller sees to the
// frame buffer. Every change of the drawn size goes through here.
void SetDrawnSize(int32_t width, int32_t height);

void ResetDrawnSize();

}  // namespace vt
