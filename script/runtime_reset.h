// The reset of the script runtime: every module of runtime/ back to its
// start-up state (the object tree without roots, no project loaded, no
// pack indexed, the loader tables as built). Called by ResetEngine
// (shell/engine_reset.h).
#pragma once

namespace vt {

void ResetRuntime();

}  // namespace vt
