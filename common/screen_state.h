// Screen geometry and the desktop as probed at start: read by the
// scheduler, the system variables, the compositor and the presenter. The
// drawn size is computed by ComputeDrawnSize (common/drawn_size.h). Also
// the screensaver flags: whether the system's screensaver may start, and
// whether the program runs as one (read by the entry, start-up and the
// windows).
#pragma once
#include <cstddef>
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
extern uint8_t g_screensaverAllowed;  // the system screensaver may start
// Screensaver mode: the appended block carries a preview (set by
// DetectAppendedData, shell/appended_data.h).
extern uint8_t g_screensaverMode;
// The composed picture: g_drawnWidth x g_drawnHeight 32-bit pixels, one
// spare row and 4 spare bytes (malloc'd; null before start-up), and its size
// in bytes.
extern uint32_t* g_frameBuffer;
extern size_t g_frameBufferBytes;

// The widest and the tallest frame buffer there may be.
inline constexpr int32_t MAX_DRAWN_WIDTH = 8192;
inline constexpr int32_t MAX_DRAWN_HEIGHT = 8192;

// Reallocates the frame buffer for the drawn size (nothing to do when it
// has that size already). Returns 0, or the error code for the caller to
// report, the buffer left as it was: 100010 when the drawn width is over
// MAX_DRAWN_WIDTH or the height over MAX_DRAWN_HEIGHT, 104030 when there is no memory.
int32_t ResizeFrameBuffer();

void ResetScreenState();

}  // namespace vt
