/*
 * Copies each run-control argument's given mark and value into one record and returns whatever
 * ApplyRunControl makes of it.
 */
#include "script/commands/run_control_command.h"

#include "script/command_arguments.h"
#include "script/script_runtime.h"

namespace vt {

int32_t CmdRunControl() {
  if (EvaluateCommandArguments(SLOT_RUN_CONTROL) != 0) return -1;
  RunControlArguments args{};
  for (int id = 0; id < RUN_CONTROL_ARGUMENT_COUNT; ++id) {
    const ArgumentEntry* a = GivenArgument(id);
    args.given[id] = a != nullptr ? 1 : 0;
    // An absent argument reads as value 0.
    args.value[id] = a != nullptr ? a->value : 0;
  }
  return ApplyRunControl(args);
}

}  // namespace vt
