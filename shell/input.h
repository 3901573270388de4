// Input: the key-state callbacks, the joysticks and the poll that every
// frame turns the keyboard, mouse, wheel and joysticks into the input state.
// Not built yet: shell/input_standin.cpp reads nothing.
#pragma once
#include <cstdint>

namespace vt {

// Installs the callbacks of the key-state table (start-up).
void InstallKeyStateCallbacks();
// Looks for joysticks: 1 when one is there (start-up).
uint8_t InitJoysticks();
// Takes the frame's input.
void PollInput();

}  // namespace vt
