// TEMPORARY: what the scheduler calls in subsystems that are not built yet.
// Each stand-in goes when its subsystem lands (see scheduler_standins.cpp).
#pragma once
#include <cstdint>

#include "runtime/script_runtime.h"

namespace vt {

// Until the command arguments exist, the run-control command takes these as
// its evaluated arguments, and fails (-1) when the result is set non-zero.
extern RunControlArguments g_standInRunControlArguments;
extern int8_t g_standInRunControlResult;

void ResetSchedulerStandIns();

}  // namespace vt
