// TEMPORARY: the part of the engine windows' procedure that ending the
// program needs, until the window procedure itself lands: WM_CLOSE destroys
// the window, and unless its close mode is CLOSE_WINDOW_ONLY the main loop
// ends with WM_QUIT.
#pragma once
#include <cstdint>

#include "platform/messages.h"

namespace vt {

int64_t EngineWindowProc(plat::WindowHandle window, uint32_t id, uint64_t wParam, int64_t lParam);

}  // namespace vt
