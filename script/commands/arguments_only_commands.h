// Commands without effect of their own that only evaluate and check their
// arguments: an argument error is reported as for any command, and the
// task goes on otherwise. (CmdNoOperation, which evaluates nothing, is the
// command table's: script/command_table.h.)
#pragma once
#include <cstdint>

namespace vt {

inline constexpr uint8_t SLOT_ARGUMENTS_ONLY_0 = 0;
inline constexpr uint8_t SLOT_ARGUMENTS_ONLY_7 = 7;
inline constexpr uint8_t SLOT_ARGUMENTS_ONLY_16 = 16;
inline constexpr uint8_t SLOT_ARGUMENTS_ONLY_67 = 67;
inline constexpr uint8_t SLOT_ARGUMENTS_ONLY_68 = 68;
inline constexpr uint8_t SLOT_ARGUMENTS_ONLY_69 = 69;
inline constexpr uint8_t SLOT_ARGUMENTS_ONLY_74 = 74;
inline constexpr uint8_t SLOT_ARGUMENTS_ONLY_86 = 86;
inline constexpr uint8_t SLOT_ARGUMENTS_ONLY_99 = 99;

// Each evaluates the arguments of its own slot: 0, or -1 when that failed.
int32_t CmdArgumentsOnly0();
int32_t CmdArgumentsOnly7();
int32_t CmdArgumentsOnly16();
int32_t CmdArgumentsOnly67();
int32_t CmdArgumentsOnly68();
int32_t CmdArgumentsOnly69();
int32_t CmdArgumentsOnly74();
int32_t CmdArgumentsOnly86();
int32_t CmdArgumentsOnly99();

}  // namespace vt
