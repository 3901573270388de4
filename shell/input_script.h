// Headless runs driven by an input script (platform/input/input_script.h): the
// script named by VANTIR_INPUT_SCRIPT is read before the start, and the
// main loop posts each frame's events before the message pump that
// precedes that frame. Keys, buttons, the cursor and the pads also become
// the headless back end's keyboard, mouse and joystick state, so that the
// frames read what the messages say.
#pragma once
#include <cstdint>

namespace vt {

// Reads the script when the headless back end runs and VANTIR_INPUT_SCRIPT
// names one. False, after a line on standard error naming the file and the
// bad line, when it cannot be read or a line is bad: the program does not
// start.
bool LoadInputScript();
// Posts the events of the earliest frame not posted yet when that frame is
// nextFrame or earlier, once the frames have taken the input snapshot that
// followed the last events (so a frame that has passed gets its events one
// pump later).
void PostScriptedInput(uint64_t nextFrame);

void ResetInputScript();

}  // namespace vt
