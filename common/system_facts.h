// The facts about the system that start-up probes once (shell/system_probes
// fills them): read by the system variables, the screen modes, the worker
// pool and the sound thread. Until the probes run they hold the defaults.
#pragma once
#include <cstdint>

#include "common/screen_state.h"  // g_desktopWidth, g_desktopHeight

namespace vt {

// Operating-system code of the build-number table; 255 for a build the
// table does not know and on a system without a Windows build (Linux).
extern uint8_t g_osCode;
extern uint8_t g_processorCount;
// min(g_workerCap, max(g_processorCount, 1), the processors the program
// may run on).
extern uint8_t g_workerCount;
extern int32_t g_desktopDepth;    // bits per pixel
extern int32_t g_desktopRefresh;  // Hz; -1 when below 60 (or unknown)

inline constexpr uint8_t OS_CODE_UNKNOWN = 255;

// Back to start-up values, the desktop size included (g_workerCap belongs
// to the engine settings).
void ResetSystemProbes();

}  // namespace vt
