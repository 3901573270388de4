// TEMPORARY: see window_proc_standin.h.
#include "shell/window_proc_standin.h"

#include "common/window_record.h"
#include "platform/windows.h"

namespace vt {

int64_t EngineWindowProc(plat::WindowHandle window, uint32_t id, uint64_t, int64_t) {
  if (id != plat::WM_CLOSE) return 0;
  uint8_t closeMode = CLOSE_QUIT;
  // The loop does not stop at the first match: every record holding this handle gets slot -1, and
  // the last one's close mode wins. A handle with no record keeps CLOSE_QUIT.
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
