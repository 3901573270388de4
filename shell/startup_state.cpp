/*
 * Storage for the start-up record declared in startup_state.h, zero at load.
 */
#include "shell/startup_state.h"

namespace vt {

char* g_commandLine[COMMAND_LINE_SLOTS] = {};
int32_t g_argumentCount = 0;
uint8_t g_readOnlyFolder = 0;
int32_t g_directXVersion = 0;
plat::LocalTime g_startTime = {};

}  // namespace vt
