#include "shell/engine_reset.h"

#include "common/common_reset.h"
#include "data/data_reset.h"
#include "desktop/desktop_reset.h"
#include "images/images_reset.h"
#include "layers/layers_reset.h"
#include "media/media_reset.h"
#include "pixels/pixels_reset.h"
#include "platform/core/backend.h"
#include "render/render_reset.h"
#include "save/save_reset.h"
#include "script/script_reset.h"
#include "shell/shell_reset.h"
#include "shell/wiring/wiring.h"
#include "text/text_reset.h"

namespace vt {

void ResetEngine() {
  // The top floor first: the shell ends the script thread that could still
  // touch the rest.
  ResetShell();
  ResetDesktop();
  ResetRender();
  ResetMedia();
  ResetText();
  ResetImages();
  ResetLayers();
  ResetSave();
  ResetScript();
  ResetData();
  ResetPixels();
  ResetCommon();
  plat::ResetHeadless();
  // Hooks are wiring, not state: the engine after a reset is wired as after
  // start-up.
  WireEngine();
}

}  // namespace vt
