/*
 * Holds the frame loop's count of frames begun, which ResetFrameState sets back to 0.
 */
#include "shell/frame_state.h"

namespace vt {

uint64_t g_frameCounter = 0;

void ResetFrameState() { g_frameCounter = 0; }

}  // namespace vt
