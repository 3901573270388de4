// TEMPORARY: globals that start-up owns (the working folder with the
// program paths, the worker cap with the settings files), defined here until
// the entry branch lands with the same definitions; delete this file then.
#include "runtime/compiler_bridge.h"
#include "shell/system_probes.h"

namespace vt {

char g_workingFolder[PROGRAM_PATH_SIZE] = {};
uint8_t g_workerCap = 4;

}  // namespace vt
