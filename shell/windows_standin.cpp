// Stand-in for shell/windows.h until the windows and their procedure are
// built (see there).
#include "platform/windows.h"
#include "shell/windows.h"

namespace vt {

void ResetWindowRecord(WindowRecord* record, const char*) {
  record->shownLayer = nullptr;
  record->closeMode = CLOSE_CONFIRM;
}

int32_t CreateEngineWindow(WindowRecord* record, int32_t, const char* className, const char* title) {
  plat::WindowCreateParams params;
  params.className = className;
  params.title = title;
  params.clientWidth = record->logicalWidth;
  params.clientHeight = record->logicalHeight;
  params.visible = false;
  record->handle = plat::CreateWindow(params);
  if (record->handle != 0) plat::SetWindowProc(record->handle, EngineWindowProc);
  return record->handle != 0 ? 0 : -1;
}

int64_t EngineWindowProc(plat::WindowHandle window, uint32_t id, uint64_t, int64_t) {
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
