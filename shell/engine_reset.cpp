#include "shell/engine_reset.h"

#include "common/common_reset.h"
#include "layers/layers_reset.h"
#include "media/media_reset.h"
#include "platform/core/backend.h"
#include "render/render_reset.h"
#include "script/runtime_reset.h"
#include "shell/shell_reset.h"
#include "shell/wiring/wiring.h"
#include "text/text_reset.h"

namespace vt {

void ResetEngine() {
  // The top floor first: the shell ends the script thread that could still
  // touch the rest.
  ResetShell();
  ResetMedia();
  ResetText();
  ResetRender();
  ResetLayers();
  ResetRuntime();
  ResetCommon();
  plat::ResetHeadless();
  // Hooks are wiring, not state: the engine after a reset is wired as after
  // start-up.
  WireEngine();
}

}  // namespace vt
