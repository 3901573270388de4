/*
 * Holds the probed system facts with their defaults; ResetSystemProbes restores them and the
 * desktop size from screen_state.
 */
#include "common/system_facts.h"

namespace vt {

uint8_t g_osCode = 0;
uint8_t g_processorCount = 0;
uint8_t g_workerCount = 1;
int32_t g_desktopDepth = 32;
int32_t g_desktopRefresh = 60;

void ResetSystemProbes() {
  g_osCode = 0;
  g_processorCount = 0;
  g_workerCount = 1;
  g_desktopDepth = 32;
  g_desktopRefresh = 60;
  g_desktopWidth = 1920;
  g_desktopHeight = 1080;
}

}  // namespace vt
