// Stand-in for shell/screen_modes.h until the screen modes are built: the
// frame and shutdown steps are recorded.
#include "common/screen_state.h"
#include "common/standin_log.h"
#include "shell/screen_modes.h"

namespace vt {

uint8_t g_menuHostShown = 1;

// One display, the desktop probed at start.
int32_t FindWindowMonitor(uint32_t, int32_t* width, int32_t* height) {
  if (width) *width = g_desktopWidth;
  if (height) *height = g_desktopHeight;
  return 0;
}

int32_t SetScreenMode(int32_t) { return 0; }

void EnterWindowedMode() { NoteShutdownStep("EnterWindowedMode"); }

void CreateMenuHostWindow() {}

void UpdateFullScreenMenuBar() { NoteFrameStep("UpdateFullScreenMenuBar"); }

}  // namespace vt
