// Stand-in for layers/compositor.h until the compositor is built: frame
// steps recorded, nothing composed.
#include "common/standin_log.h"
#include "layers/compositor.h"

namespace vt {

int32_t g_standInComposeResult = 0;

void CommitLayerChanges(ObjectNode*) { NoteFrameStep("CommitLayerChanges"); }

int32_t ComposeWindow(WindowRecord*) {
  NoteFrameStep("ComposeWindow");
  return g_standInComposeResult;
}

void ResetDirtyRects(ObjectNode*) { NoteFrameStep("ResetDirtyRects"); }

void MarkSceneChanged() {}

void ResetCompositor() { g_standInComposeResult = 0; }

}  // namespace vt
