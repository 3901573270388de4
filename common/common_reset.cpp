/*
 * Returns every record of the shared floor to its start-up value by calling each common module's
 * reset in turn, from the error reporter through the screen, frame, input, settings and path state
 * to the zlib streams.
 */
#include "common/common_reset.h"

#include "common/drawn_size.h"
#include "common/engine_settings.h"
#include "common/errors.h"
#include "common/frame_state.h"
#include "common/globals.h"
#include "common/input_state.h"
#include "common/program_paths.h"
#include "common/render_flags.h"
#include "common/screen_state.h"
#include "common/settings.h"
#include "common/system_facts.h"
#include "common/zlib_streams.h"

namespace vt {

void ResetCommon() {
  ResetErrorReporter();
  ResetGlobals();
  ResetScreenState();  // with the window records
  ResetDrawnSize();
  ResetFrameState();
  ResetKeyStates();
  ResetSettings();
  ResetEngineSettings();
  ResetProgramPaths();
  ResetRenderFlags();
  ResetSystemProbes();
  ResetZlibStreams();
}

}  // namespace vt
