// The start of a game shipped as one program file: the appended block
// found at the program's recorded size (embedded mode), and, when the block
// carries a preview picture, screensaver mode with its switches. Not built
// yet: shell/appended_data_standin.cpp finds no block. The block's fields
// that the pack reader needs are runtime/appended_block.h.
#pragma once
#include <cstdint>

namespace vt {

struct WindowRecord;

// Screensaver mode (the appended block carries a preview).
extern uint8_t g_screensaverMode;

// Reads the recorded size and the appended block: -1 to end the program, 0
// normal mode, 1 embedded mode.
int32_t DetectAppendedData();
// The screensaver's switches (screensaver mode only): 0 runs the game, -1
// ends the program.
int32_t HandleScreenSaverArguments();
// Turns text input off for the window (screensaver mode).
void DisableInputMethod(WindowRecord* record);

void ResetAppendedData();

}  // namespace vt
