// Facts about the machine probed once at start: the operating-system code
// and the desktop's colour depth (its size is part of the screen state).
#pragma once
#include <cstdint>

namespace vt {

extern uint8_t g_osCode;
extern int32_t g_desktopDepth;  // bits per pixel

void ResetSystemProbes();

}  // namespace vt
