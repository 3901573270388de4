// Stand-in for shell/windows.h until the windows and their procedure are
// built (see there).
#include "platform/drops.h"
#include "platform/windows.h"
#include "shell/window_notices.h"
#include "shell/windows.h"

namespace vt {

// The caption is ignored. Only the shown layer, the close mode and the three cursor flags are
// reset, so the record's other fields keep what they held.
void ResetWindowRecord(WindowRecord* record, const char*) {
  record->shownLayer = nullptr;
  record->closeMode = CLOSE_CONFIRM;
  record->showCursorOnMove = record->showCursorOnButton = record->showCursorOnWheel = 1;
}

// The show command is ignored: the window is always made hidden, with a client area of the
// record's logical size.
int32_t CreateEngineWindow(WindowRecord* record, int32_t, const char* className, const char* title) {
  plat::WindowCreateParams params;
  params.className = className;
  params.title = title;
  params.clientWidth = record->logicalWidth;
  params.clientHeight = record->logicalHeight;
  params.visible = false;
  record->handle = plat::CreateWindow(params);
  // The procedure is attached only to a window that was made; the result depends on the handle
  // alone.
  if (record->handle != 0) plat::SetWindowProc(record->handle, EngineWindowProc);
  return record->handle != 0 ? 0 : -1;
}

int64_t EngineWindowProc(plat::WindowHandle window, uint32_t id, uint64_t wParam, int64_t) {
  // What the frames' input needs of the input messages.
  switch (id) {
    case plat::WM_KEYDOWN:
      g_lastKeyDown = static_cast<int32_t>(wParam);
      return 0;
    case plat::WM_MOUSEMOVE:
      // Only the flag is stored; the position in lParam is not read here.
      g_mouseMoved.store(0x80);
      return 0;
    case plat::WM_LBUTTONDOWN:
      // Button codes: 1 for left, 2 for right, 4 for middle.
      g_lastMouseButton = 1;
      return 0;
    case plat::WM_RBUTTONDOWN:
      g_lastMouseButton = 2;
      return 0;
    case plat::WM_MBUTTONDOWN:
      g_lastMouseButton = 4;
      return 0;
    case plat::WM_MOUSEWHEEL:
      // The signed high word of wParam: 0xFF880000 gives 0xFF88, which is -120.
      g_wheelDelta.store(static_cast<int16_t>(wParam >> 16));
      return 0;
    case plat::WM_DROPFILES:
      // The drop handle is finished without the dropped files being read.
      plat::DragFinish(static_cast<plat::DropHandle>(wParam));
      return 0;
    default:
      break;
  }
  if (id != plat::WM_CLOSE) return 0;
  uint8_t closeMode = CLOSE_QUIT;
  for (int i = 0; i < WINDOW_COUNT; ++i) {
    if (g_windows[i].handle != window) continue;
    g_windowSlots[i] = -1;
    closeMode = g_windows[i].closeMode;
  }
  plat::DestroyWindow(window);
  plat::SetWindowProc(window, nullptr);
  if (closeMode != CLOSE_WINDOW_ONLY) plat::PostQuitMessage(0);
  return 0;
}

}  // namespace vt
