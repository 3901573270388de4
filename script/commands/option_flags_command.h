// The command that sets the engine option flags (g_commandOptionFlags,
// script/command_table.h) from its given arguments.
#pragma once
#include <cstdint>

namespace vt {

inline constexpr uint8_t SLOT_SET_OPTION_FLAGS = 15;

// Slot 15: every given argument id d from 2 to 120 sets byte d - 1 (see
// ApplyOptionFlags). 0, or -1 when the argument evaluation failed.
int32_t CmdSetOptionFlags();

}  // namespace vt
