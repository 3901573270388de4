// Stand-in for shell/appended_data.h until the appended block and
// screensaver mode are built: no block, normal mode.
#include "shell/appended_data.h"

namespace vt {

uint8_t g_screensaverMode = 0;

int32_t DetectAppendedData() { return 0; }

int32_t HandleScreenSaverArguments() { return 0; }

void DisableInputMethod(WindowRecord*) {}

void ResetAppendedData() { g_screensaverMode = 0; }

}  // namespace vt
