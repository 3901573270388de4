// TEMPORARY stand-ins for the operations of later subsystems that the
// scheduler calls; each succeeds without effect until its subsystem lands:
// - StepMessage: the message step of the typewriter;
// - EvaluateRunControlArguments: becomes EvaluateCommandArguments for slot
//   91 with the given ids read from its positions.
#include "runtime/scheduler_standins.h"

namespace vt {

RunControlArguments g_standInRunControlArguments = {};
int8_t g_standInRunControlResult = 0;

void StepMessage(TaskContext*) {}

int8_t EvaluateRunControlArguments(RunControlArguments* out) {
  if (g_standInRunControlResult != 0) return -1;
  *out = g_standInRunControlArguments;
  return 0;
}

void ResetSchedulerStandIns() {
  g_standInRunControlArguments = {};
  g_standInRunControlResult = 0;
}

}  // namespace vt
