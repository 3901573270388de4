// The reset of the data floor: the project configuration unread, no pack
// indexed, the resource locator, the appended block and the compiler bridge
// at their start-up state, the loader tables as built. Called by ResetEngine
// (shell/engine_reset.h).
#pragma once

namespace vt {

void ResetData();

}  // namespace vt
