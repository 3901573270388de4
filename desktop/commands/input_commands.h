// The input command: switches the keyboard, the joysticks and the mouse on
// and off (desktop/input.h).
#pragma once
#include <cstdint>

namespace vt {

// Slot 50: argument ids 0 keyboard, 1 joysticks, 2 mouse, each on (non-zero)
// or off. Switching the mouse off hides the cursor, on again shows it.
inline constexpr uint8_t SLOT_INPUT_SETTINGS = 50;
int32_t CmdInputSettings();

}  // namespace vt
