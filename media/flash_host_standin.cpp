// Stand-in for media/flash_host.h until the Flash host is built: the
// shutdown steps are recorded.
#include "common/standin_log.h"
#include "media/flash_host.h"

namespace vt {

void ReleaseFlashControl() { NoteShutdownStep("ReleaseFlashControl"); }

void DestroyFlashWindow() { NoteShutdownStep("DestroyFlashWindow"); }

void FitFlashWindow() {}

}  // namespace vt
