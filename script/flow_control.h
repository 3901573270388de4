// Flow control of script tasks: jumps and calls to labels with typed
// parameters and return values, conditional blocks, counted and endless
// loops, waits and the label test. The compiled code keeps every block and
// loop target as an instruction position in the argument records; the
// handlers keep the task's three stacks of frames and move its next
// instruction.
#pragma once
#include <cstdint>

#include "script/script_runtime.h"

namespace vt {

// Open blocks, loops and calls per task; parameters and return values per
// call.
inline constexpr int MAX_OPEN_FRAMES = TASK_STACK_DEPTH - 1;
inline constexpr int MAX_CALL_VALUES = 16;

// Command slots named in the reports.
inline constexpr uint8_t SLOT_ELSE_IF = 11;
inline constexpr uint8_t SLOT_GOTO = 43;
inline constexpr uint8_t SLOT_GOSUB = 44;
inline constexpr uint8_t SLOT_IF = 45;
inline constexpr uint8_t SLOT_JUMP_TO_BLOCK_END = 46;
inline constexpr uint8_t SLOT_BLOCK_BREAK = 47;
inline constexpr uint8_t SLOT_BLOCK_REPEAT = 48;
inline constexpr uint8_t SLOT_BLOCK_END = 49;
inline constexpr uint8_t SLOT_LABEL_EXISTS = 53;
inline constexpr uint8_t SLOT_LOOP = 56;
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

// Points the task at script file n, loading the file when it is not loaded
// yet. 0, or -1 after the load's report; the task is then unchanged.
int32_t ChangeScriptFile(TaskContext* ctx, uint16_t fileNumber);

// How EnterLabel sets the task's block and loop depths.
enum class LabelDepths : uint8_t {
  KEEP,       // a call: the depths stay as they are
  FROM_LABEL  // the label's depths plus the given bases
};

// Moves the task to label `labelIndex`: its file (loaded when needed), its
// instruction and, with FROM_LABEL, the depths the label records counted
// from the bases. Frames up to the new depths exist afterwards. 0, or -1
// after a report (a depth above 63, an index or instruction outside the
// labels or the file, a failed load, no memory); the task is then
// unchanged.
int32_t EnterLabel(TaskContext* ctx, int32_t labelIndex, LabelDepths depths, int32_t baseBlockDepth,
                   int32_t baseLoopDepth);

}  // namespace vt
