#include "shell/wiring/wiring.h"

#include "common/cursor.h"
#include "common/error_dialog.h"
#include "common/errors.h"
#include "data/project_config.h"
#include "desktop/screen_modes.h"
#include "layers/save_layers.h"
#include "save/save_items.h"
#include "script/script_runtime.h"
#include "shell/wiring/command_slots.h"
#include "text/typewriter.h"

namespace vt {

void WireEngine() {
  // common: the error reporter's location and its dialog.
  SetErrorLocationSource(RunningInstructionLocation);
  SetDevelopmentModeQuery([] { return g_projectConfig.developmentMode != 0; });
  SetCursorShowRequest(RequestCursorShown);
  // script: the message step, the screen's part of run control, the
  // command table's handlers.
  SetMessageStep(StepMessage);
  SetLogicalSizeChange(ChangeLogicalScreenSize);
  RegisterCommandHandlers();
  // save: a layer item's raw bytes.
  SetLayerSerializer(SerializeLayer);
}

}  // namespace vt
