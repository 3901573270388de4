// The task's flow through its script: its three stacks of frames (blocks,
// calls, loops), the move to another script file and the entry at a label,
// which the flow commands (script/commands/flow_commands.h), the task
// commands and the project's start use, and the task-context text restores.
#pragma once
#include <cstdint>

#include "script/script_runtime.h"

namespace vt {

// Open blocks, loops and calls per task.
inline constexpr int MAX_OPEN_FRAMES = TASK_STACK_DEPTH - 1;

// Command slots the model names: the loader resolves the constant labels of
// the jump and the call, and a label entered too deep is reported in the
// name of the block or loop command.
inline constexpr uint8_t SLOT_GOTO = 43;
inline constexpr uint8_t SLOT_GOSUB = 44;
inline constexpr uint8_t SLOT_IF = 45;
inline constexpr uint8_t SLOT_LOOP = 56;

// Allocates the zero-filled frames of a stack up to and including `depth`
// (frames once made are kept). False after reporting that memory ran out.
bool EnsureFrames(BlockFrame** frames, int32_t depth);
bool EnsureFrames(CallFrame** frames, int32_t depth);
bool EnsureFrames(LoopFrame** frames, int32_t depth);

// Report that the command of `slot` would open more than 63 frames, or
// that the running instruction is damaged (its records or target); both
// with the location and the quit flag. -1.
int32_t ReportTooDeep(uint8_t slot);
int32_t ReportBadInstruction();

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
