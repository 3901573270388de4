// The run-control command: reads its arguments and hands them to
// ApplyRunControl (script/script_runtime.h), which switches the screensaver
// permission, running while the window is inactive, the logical screen size
// and the pausable clocks.
#pragma once
#include <cstdint>

namespace vt {

inline constexpr uint8_t SLOT_RUN_CONTROL = 91;

// Slot 91. 0, or -1 when the argument evaluation or the new screen size
// failed.
int32_t CmdRunControl();

}  // namespace vt
