/*
 * Lets any thread ask for the cursor to be shown or hidden through atomics. ApplyCursorRequest
 * later carries the request out with ShowCursor on the thread that calls it. g_cursorShown mirrors
 * the last request, so a show while already shown is skipped and the count is not raised twice.
 */
#include "shell/cursor.h"

#include "common/cursor.h"
#include "common/window_record.h"

namespace vt {

std::atomic<uint8_t> g_cursorShown{1};
uint8_t g_cursorMode = CURSOR_AUTO_HIDE;
uint8_t g_cursorAutoHide = 1;
int32_t g_cursorAutoHideDelay = DEFAULT_AUTO_HIDE_DELAY_MS;
std::atomic<uint8_t> g_cursorRequest{CURSOR_REQUEST_NONE};

void RequestCursorShown() {
  if (g_cursorShown.load(std::memory_order_relaxed) != 0) return;
  // Showing the cursor also disarms the main window's auto-hide.
  MainWindow().autoHideArmed = 0;
  g_cursorRequest.store(CURSOR_REQUEST_SHOW, std::memory_order_relaxed);
  g_cursorShown.store(1, std::memory_order_relaxed);
}

void RequestCursorHidden() {
  g_cursorRequest.store(CURSOR_REQUEST_HIDE, std::memory_order_relaxed);
  g_cursorShown.store(0, std::memory_order_relaxed);
}

void ApplyCursorRequest() {
  // exchange both takes and clears the request, so each one is applied once. A show followed by a
  // hide before applying leaves only the hide.
  const uint8_t request = g_cursorRequest.exchange(CURSOR_REQUEST_NONE, std::memory_order_relaxed);
  if (request == CURSOR_REQUEST_SHOW) ShowCursor(true);
  if (request == CURSOR_REQUEST_HIDE) ShowCursor(false);
}

void ResetCursor() {
  g_cursorShown.store(1);
  g_cursorMode = CURSOR_AUTO_HIDE;
  g_cursorAutoHide = 1;
  g_cursorAutoHideDelay = DEFAULT_AUTO_HIDE_DELAY_MS;
  g_cursorRequest.store(CURSOR_REQUEST_NONE);
}

}  // namespace vt
