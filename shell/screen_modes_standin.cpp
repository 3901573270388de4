// Stand-in for shell/screen_modes.h until the screen modes are built: the
// frame and shutdown steps are recorded.
#include "common/standin_log.h"
#include "shell/screen_modes.h"

namespace vt {

uint8_t g_menuHostShown = 1;

int32_t SetScreenMode(int32_t) { return 0; }

void EnterWindowedMode() { NoteShutdownStep("EnterWindowedMode"); }

void CreateMenuHostWindow() {}

void UpdateFullScreenMenuBar() { NoteFrameStep("UpdateFullScreenMenuBar"); }

}  // namespace vt
