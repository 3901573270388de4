/*
 * Each handler evaluates and checks the arguments of its own fixed slot and has no other effect.
 */
#include "script/commands/arguments_only_commands.h"

#include "script/command_arguments.h"

namespace vt {

namespace {
// Any nonzero result of the evaluation becomes -1; otherwise the handler returns 0 and the task
// continues.
inline int32_t ArgumentsOnly(uint8_t slot) { return EvaluateCommandArguments(slot) != 0 ? -1 : 0; }
}  // namespace

int32_t CmdArgumentsOnly0() { return ArgumentsOnly(SLOT_ARGUMENTS_ONLY_0); }
int32_t CmdArgumentsOnly7() { return ArgumentsOnly(SLOT_ARGUMENTS_ONLY_7); }
int32_t CmdArgumentsOnly16() { return ArgumentsOnly(SLOT_ARGUMENTS_ONLY_16); }
int32_t CmdArgumentsOnly67() { return ArgumentsOnly(SLOT_ARGUMENTS_ONLY_67); }
int32_t CmdArgumentsOnly68() { return ArgumentsOnly(SLOT_ARGUMENTS_ONLY_68); }
int32_t CmdArgumentsOnly69() { return ArgumentsOnly(SLOT_ARGUMENTS_ONLY_69); }
int32_t CmdArgumentsOnly74() { return ArgumentsOnly(SLOT_ARGUMENTS_ONLY_74); }
int32_t CmdArgumentsOnly86() { return ArgumentsOnly(SLOT_ARGUMENTS_ONLY_86); }
int32_t CmdArgumentsOnly99() { return ArgumentsOnly(SLOT_ARGUMENTS_ONLY_99); }

}  // namespace vt
