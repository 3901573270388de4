// Presentation: every frame puts each shown window's composed picture into
// its client area, 1:1 or scaled to the drawn size. Not built yet:
// render/presentation_standin.cpp presents nothing.
#pragma once
#include <cstdint>

namespace vt {

struct WindowRecord;

// Shows the window's composed frame: 0, non-zero to end the frame (and the
// program).
int32_t PresentWindow(WindowRecord* record);

// Stand-in hook: what PresentWindow returns (tests set it).
extern int32_t g_standInPresentResult;

void ResetPresentation();

}  // namespace vt
