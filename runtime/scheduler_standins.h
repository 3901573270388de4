// TEMPORARY: what the scheduler calls in subsystems that are not built yet.
// Each stand-in goes when its subsystem lands (see scheduler_standins.cpp).
#pragma once
#include <cstdint>

#include "runtime/script_runtime.h"

namespace vt {

void ResetSchedulerStandIns();

}  // namespace vt
