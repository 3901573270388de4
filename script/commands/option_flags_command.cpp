/*
 * Copies which argument ids this command was given, and their values, into two arrays indexed by
 * id, and hands both to ApplyOptionFlags.
 */
#include "script/commands/option_flags_command.h"

#include "script/command_arguments.h"
#include "script/command_table.h"

namespace vt {

int32_t CmdSetOptionFlags() {
  if (EvaluateCommandArguments(SLOT_SET_OPTION_FLAGS) != 0) return -1;
  // Ids not given stay 0 in both arrays.
  uint8_t given[ARGUMENT_ID_COUNT] = {};
  int64_t values[ARGUMENT_ID_COUNT] = {};
  for (int d = 0; d < ARGUMENT_ID_COUNT; ++d) {
    const ArgumentEntry* a = GivenArgument(d);
    if (a == nullptr) continue;
    given[d] = 1;
    values[d] = a->value;
  }
  ApplyOptionFlags(given, values, ARGUMENT_ID_COUNT);
  return 0;
}

}  // namespace vt
