// Screen geometry and the desktop as probed at start: read by the
// scheduler, the system variables, the compositor and the presenter.
#pragma once
#include <cstdint>

namespace vt {

extern int32_t g_clientWidth;
extern int32_t g_clientHeight;
extern int32_t g_drawnWidth;  // the size of the frame buffer
extern int32_t g_drawnHeight;
extern int32_t g_drawnOffsetX;
extern int32_t g_drawnOffsetY;
extern uint8_t g_fullScreen;
extern uint8_t g_maximized;
extern int32_t g_desktopWidth;
extern int32_t g_desktopHeight;
extern uint8_t g_screensaverAllowed;
// The composed picture: g_drawnWidth x g_drawnHeight 32-bit pixels, one
// spare row and 4 spare bytes (malloc'd; null before start-up).
extern uint32_t* g_frameBuffer;  // the system screensaver may start

// Fits the drawn size into a client size as the screen mode says.
void ComputeDrawnSize(int32_t clientWidth, int32_t clientHeight);
// Reallocates the frame buffer for the drawn size.
void ResizeFrameBuffer();
// Fills the client area of a window with black.
struct WindowRecord;
void PaintWindowBlack(const WindowRecord& window);

void ResetScreenState();

}  // namespace vt
