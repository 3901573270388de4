#include "shell/system_probes.h"

namespace vt {

uint8_t g_osCode = 0;
int32_t g_desktopDepth = 32;

void ResetSystemProbes() {
  g_osCode = 0;
  g_desktopDepth = 32;
}

}  // namespace vt
