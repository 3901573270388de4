#include "script/commands/arguments_only_commands.h"

#include "script/command_arguments.h"

namespace vt {

namespace {
inline int32_t ArgumentsOnly(uint8_t slot) { return EvaluateCommandArguments(slot) != 0 ? -1 : 0; }
}  // namespace

int32_t CmdArgumentsOnly0() { return ArgumentsOnly(0); }
int32_t CmdArgumentsOnly7() { return ArgumentsOnly(7); }
int32_t CmdArgumentsOnly16() { return ArgumentsOnly(16); }
int32_t CmdArgumentsOnly67() { return ArgumentsOnly(67); }
int32_t CmdArgumentsOnly68() { return ArgumentsOnly(68); }
int32_t CmdArgumentsOnly69() { return ArgumentsOnly(69); }
int32_t CmdArgumentsOnly74() { return ArgumentsOnly(74); }
int32_t CmdArgumentsOnly86() { return ArgumentsOnly(86); }
int32_t CmdArgumentsOnly99() { return ArgumentsOnly(99); }

}  // namespace vt
