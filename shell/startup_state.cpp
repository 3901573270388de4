#include "shell/startup_state.h"

#include <cstdlib>

namespace vt {

char* g_commandLine[COMMAND_LINE_SLOTS] = {};
int32_t g_argumentCount = 0;
uint8_t g_readOnlyFolder = 0;
int32_t g_directXVersion = 0;
plat::LocalTime g_startTime = {};

void ResetStartupState() {
  for (char*& slot : g_commandLine) {
    std::free(slot);
    slot = nullptr;
  }
  g_argumentCount = 0;
  g_readOnlyFolder = 0;
  g_directXVersion = 0;
  g_startTime = {};
}

}  // namespace vt
