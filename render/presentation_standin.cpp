// Stand-in for render/presentation.h until the presenter is built: the
// frame step is recorded, nothing shown.
#include "common/standin_log.h"
#include "render/presentation.h"

namespace vt {

int32_t g_standInPresentResult = 0;

int32_t PresentWindow(WindowRecord*) {
  NoteFrameStep("PresentWindow");
  return g_standInPresentResult;
}

void ResetPresentation() { g_standInPresentResult = 0; }

}  // namespace vt
