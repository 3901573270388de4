// The mouse cursor over the engine's windows.
#pragma once

namespace vt {

// Asks that the cursor be shown again (the error dialog needs a pointer).
void RequestCursorShown();

}  // namespace vt
