// Counters of the frame loop.
#pragma once
#include <cstdint>

namespace vt {

extern uint64_t g_frameCounter;  // frames begun

void ResetFrameState();

}  // namespace vt
