// TEMPORARY stand-ins for the operations of later subsystems that the
// scheduler calls; each succeeds without effect until its subsystem lands:
// - StepMessage: the message step of the typewriter.
#include "runtime/scheduler_standins.h"

namespace vt {

void StepMessage(TaskContext*) {}

void ResetSchedulerStandIns() {}

}  // namespace vt
