// The mouse cursor over the engine's windows: its show count, its modes and
// the auto-hide, and applying the request any subsystem may raise
// (common/cursor.h). Not built yet: shell/cursor_standin.cpp shows and hides
// nothing.
#pragma once
#include <cstdint>

namespace vt {

// Counts the cursor shown (true) or hidden (false) once more; returns the
// new count, shown while it is 0 or more.
int32_t ShowCursor(bool show);

}  // namespace vt
