/*
 * Holds the screen geometry, the screensaver flags, the four window records and the composed frame
 * buffer, with resets that bring each back to its start-up values.
 */
#include "common/screen_state.h"

#include <algorithm>
#include <cstdlib>

#include "common/error_codes.h"
#include "common/window_record.h"

namespace vt {

int32_t g_clientWidth = 640;
int32_t g_clientHeight = 480;
int32_t g_drawnWidth = 640;
int32_t g_drawnHeight = 480;
int32_t g_drawnOffsetX = 0;
int32_t g_drawnOffsetY = 0;
uint8_t g_fullScreen = 0;
uint8_t g_maximized = 0;
int32_t g_desktopWidth = 1920;
int32_t g_desktopHeight = 1080;
uint8_t g_screensaverAllowed = 0;
uint8_t g_screensaverMode = 0;

WindowRecord g_windows[WINDOW_COUNT] = {};
int8_t g_windowSlots[WINDOW_COUNT] = {-1, -1, -1, -1};
uint32_t* g_frameBuffer = nullptr;
size_t g_frameBufferBytes = 0;

void ResetWindowRecords() {
  // Each record is cleared, given its index as id and marked not created; afterwards the main
  // window alone gets a 640 x 480 logical size and the focus.
  for (int i = 0; i < WINDOW_COUNT; ++i) {
    g_windows[i] = WindowRecord{};
    g_windows[i].id = i;
    g_windowSlots[i] = -1;
  }
  MainWindow().logicalWidth = 640;
  MainWindow().logicalHeight = 480;
  MainWindow().active = 1;
}

int32_t ResizeFrameBuffer() {
  if (g_drawnWidth > MAX_DRAWN_WIDTH || g_drawnHeight > MAX_DRAWN_HEIGHT) return ERROR_OUT_OF_MEMORY;
  const size_t width = static_cast<size_t>(std::max(g_drawnWidth, 0));
  const size_t height = static_cast<size_t>(std::max(g_drawnHeight, 0));
  // Room for the pixels plus one spare row and 4 spare bytes: 640 x 480 gives 1,228,800 + 2,560 +
  // 4 = 1,231,364 bytes; a negative size counts as 0, leaving 4 bytes.
  const size_t bytes = width * 4 * height + width * 4 + 4;
  if (g_frameBuffer != nullptr && g_frameBufferBytes == bytes) return 0;
  // realloc keeps the old block when it fails, so the buffer and its recorded size stay as they
  // were.
  void* block = std::realloc(g_frameBuffer, bytes);
  if (block == nullptr) return ERROR_FILE_NO_MEMORY;
  g_frameBuffer = static_cast<uint32_t*>(block);
  g_frameBufferBytes = bytes;
  return 0;
}

void ResetScreenState() {
  g_clientWidth = g_drawnWidth = 640;
  g_clientHeight = g_drawnHeight = 480;
  g_drawnOffsetX = g_drawnOffsetY = 0;
  g_fullScreen = g_maximized = 0;
  g_desktopWidth = 1920;
  g_desktopHeight = 1080;
  g_screensaverAllowed = 0;
  g_screensaverMode = 0;
  std::free(g_frameBuffer);
  g_frameBuffer = nullptr;
  g_frameBufferBytes = 0;
  ResetWindowRecords();
}

}  // namespace vt
