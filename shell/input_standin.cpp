// Stand-in for shell/input.h until input is built: the frame step is
// recorded, nothing read.
#include "common/standin_log.h"
#include "shell/input.h"

namespace vt {

void InstallKeyStateCallbacks() {}

uint8_t InitJoysticks() { return 0; }

void PollInput() { NoteFrameStep("PollInput"); }

}  // namespace vt
