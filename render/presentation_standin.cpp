// Stand-in for render/presentation.h until the presenter is built: the
// frame step is recorded, and the frame the main window would show (its
// root with a composed change) goes to the platform's frame dump.
#include "common/standin_log.h"
#include "common/window_record.h"
#include "layers/layer_record.h"
#include "platform/surface.h"
#include "render/presentation.h"
#include "runtime/object_tree.h"

namespace vt {

int32_t g_standInPresentResult = 0;

int32_t PresentWindow(WindowRecord* record) {
  NoteFrameStep("PresentWindow");
  if (record != &MainWindow() || record->visible == 0 || record->shownLayer == nullptr) return g_standInPresentResult;
  const auto* root = static_cast<const LayerRecord*>(record->shownLayer->payload);
  if (root == nullptr || root->visible != 1 || root->needsCompose == 0 || root->pixels == nullptr)
    return g_standInPresentResult;
  record->paintedBlack = 1;
  plat::FramePresented(root->pixels, root->width, root->height);
  return g_standInPresentResult;
}

void ResetPresentation() { g_standInPresentResult = 0; }

}  // namespace vt
