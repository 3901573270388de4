// Flow commands of script tasks: jumps and calls to labels with typed
// parameters and return values, conditional blocks, counted and endless
// loops, waits and the label test. The compiled code keeps every block and
// loop target as an instruction position in the argument records; the
// handlers keep the task's three stacks of frames (script/flow_control.h)
// and move its next instruction.
#pragma once
#include <cstdint>

#include "script/flow_control.h"

namespace vt {

// Parameters and return values per call.
inline constexpr int MAX_CALL_VALUES = 16;

// Command slots named in the reports (the jump, call, block and loop
// commands' own: script/flow_control.h).
inline constexpr uint8_t SLOT_ELSE_IF = 11;
inline constexpr uint8_t SLOT_JUMP_TO_BLOCK_END = 46;
inline constexpr uint8_t SLOT_BLOCK_BREAK = 47;
inline constexpr uint8_t SLOT_BLOCK_REPEAT = 48;
inline constexpr uint8_t SLOT_BLOCK_END = 49;
inline constexpr uint8_t SLOT_LABEL_EXISTS = 53;
inline constexpr uint8_t SLOT_LOOP_BREAK = 57;
inline constexpr uint8_t SLOT_LOOP_CONTINUE = 58;
inline constexpr uint8_t SLOT_LOOP_END = 59;
inline constexpr uint8_t SLOT_RETURN = 77;
inline constexpr uint8_t SLOT_WAIT = 102;

int32_t CmdGoto();
int32_t CmdGosub();
int32_t CmdReturn();
int32_t CmdIf();
int32_t CmdElseIf();
int32_t CmdJumpToBlockEnd();
int32_t CmdBlockBreak();
int32_t CmdBlockRepeat();
int32_t CmdBlockEnd();
int32_t CmdLoop();
int32_t CmdLoopBreak();
int32_t CmdLoopContinue();
int32_t CmdLoopEnd();
int32_t CmdWait();
int32_t CmdLabelExists();

// Keeps a text in a frame's text slot, growing the slot's heap block only
// when the text does not fit its capacity. Null text: the slot's text
// becomes empty. 0, or -1 after reporting that memory ran out.
int32_t StoreGosubString(char** slot, uint32_t* capacity, const char* text);

}  // namespace vt
