// The reset of the shared floor: every record of common/ back to its
// start-up value. Called by ResetEngine (shell/engine_reset.h).
#pragma once

namespace vt {

void ResetCommon();

}  // namespace vt
