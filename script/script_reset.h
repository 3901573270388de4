// The reset of the script core: the object tree without roots, no task and
// no script file loaded, the arguments, the evaluator and the command table
// at their start-up state, no compiled project, the random numbers as
// seeded at start. Called by ResetEngine (shell/engine_reset.h).
#pragma once

namespace vt {

void ResetScript();

}  // namespace vt
