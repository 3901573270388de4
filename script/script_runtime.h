// Script tasks and the scheduler that runs them: every task is a node under
// the task root whose payload is a TaskContext; once or more per frame
// RunTasks lets every runnable task run instructions until a handler asks it
// to stop for the pass.
#pragma once
#include <atomic>
#include <cstdint>

#include "script/object_tree.h"

namespace vt {

struct ScriptPlans;     // script/expression_plan.h
struct AssignmentPlan;  // script/expression_plan.h

// A command handler: no arguments; the low byte of the result 0 goes on with
// the task's next instruction, non-zero stops the task for this pass.
using CommandHandler = int32_t (*)();

// One entry per instruction of a script file: [0] the pause gate, [1] the
// instruction's own handler.
struct StepTable {
  CommandHandler* entries[2];
};

struct BlockFrame {
  int8_t savedLoopDepth;
  int32_t start;
  int32_t end;
};

struct LoopFrame {
  int8_t savedBlockDepth;
  int32_t start;
  int32_t end;
  int64_t counter;
  int64_t count;
};

struct CallFrame {
  int8_t savedBlockDepth;
  int8_t savedLoopDepth;
  int32_t returnPosition;
  uint16_t returnFile;
  int32_t callLine;
  int64_t intParams[17];
  double decimalParams[17];
  char* stringParams[17];
  int64_t intReturns[17];
  double decimalReturns[17];
  char* stringReturns[17];
  uint8_t paramCount;
  uint8_t paramGiven[16];
  uint8_t returnCount;
  uint8_t returnGiven[16];
  // Bytes allocated for each text above (0: none yet); texts grow only.
  uint32_t stringParamCapacities[17];
  uint32_t stringReturnCapacities[17];
};

inline constexpr int TASK_STACK_DEPTH = 64;

struct TaskContext {
  int64_t passStamp;
  uint8_t isMainTask;
  uint8_t waitsForMessage;
  uint32_t messageWord1;
  uint32_t messageWord2;
  uint8_t runFlag1;
  uint8_t runFlag2;
  int32_t waitFrames;      // passes still to wait; 0 or less = none
  uint32_t waitUntil;      // time before which the task does not run
  uint8_t waitingForTime;  // waitUntil is in force (0 is a valid time)
  int32_t nextInstruction;
  // Copies of the current script file's pointers.
  const StepTable* stepTable;
  const uint8_t* flagBytes;
  const uint8_t* argCounts;
  const uint8_t* const* argRecords;  // first argument record of every instruction
  const uint8_t* exprArea;
  const int32_t* lineTable;
  const ScriptPlans* plans;  // the translated operands; null: run the bytes
  // By instruction: its compiled assignment (null: none); the plans' table,
  // null without plans.
  const AssignmentPlan* const* assignments;
  int32_t instructionCount;  // bound of nextInstruction in the current file
  uint32_t exprAreaSize;
  uint16_t scriptFile;
  int8_t blockDepth;
  BlockFrame* blockFrames[TASK_STACK_DEPTH];
  int8_t callDepth;
  CallFrame* callFrames[TASK_STACK_DEPTH];
  int8_t loopDepth;
  LoopFrame* loopFrames[TASK_STACK_DEPTH];
  int64_t intParams[17];
  double decimalParams[17];
  char* stringParams[17];
};

// One of the four millisecond clocks that scripts read and can stop. Its
// value is (now while running, else pausedAt) - base; the engine pause moves
// base forward so that the pause does not count.
struct PausableClock {
  uint32_t base;
  uint8_t running;
  uint32_t pausedAt;
};
inline constexpr int PAUSABLE_CLOCK_COUNT = 4;

// The time wait of a task: it does not run before `until` (a timeGetTime
// value; any value, 0 included, is a valid time).
inline void SetTaskTimeWait(TaskContext* ctx, uint32_t until) {
  ctx->waitUntil = until;
  ctx->waitingForTime = 1;
}

// The task, its node and the instruction whose handler runs.
extern TaskContext* g_currentTask;
extern ObjectNode* g_currentTaskNode;
extern int32_t g_currentInstruction;
extern uint8_t g_taskStopped;     // low byte of the last handler result
extern uint64_t g_passStamp;      // owned by the frame loop: + 1 per pass
extern uint8_t g_rerunRequested;  // a task start asks for another pass in the frame
extern int64_t g_debugStepCount;  // instructions run in development mode
extern uint8_t g_debugCorners;    // screen corners visited: bits 1, 2, 4, 8
// The inactive-window pause; written by the window procedure and read by the
// thread that runs the frames.
extern std::atomic<uint8_t> g_enginePaused;
extern uint32_t g_pauseStart;
extern std::atomic<uint8_t> g_runWhileInactive;
extern PausableClock g_pausableClocks[PAUSABLE_CLOCK_COUNT];

// One pass over the children of a task node (the task root or a group):
// highest priority first, every runnable task runs until a handler stops it.
// Always 0.
int32_t RunTasks(ObjectNode* node);
// Entry [0] of every step table: holds the task while the engine is paused,
// then runs the instruction's own handler.
int32_t PauseGate();
// The handler of every unassigned command slot: reports 900050, quit.
int32_t CmdUnknown();

// The message step of a task that waits for the reader at the end of a
// message, made in every pass while it waits; the typewriter's, set through
// the wiring. Until it is set (or after a null one) a waiting task goes on
// waiting.
using MessageStep = void (*)(TaskContext* ctx);
void SetMessageStep(MessageStep step);

// The screen's part of run control: the main window takes a new logical
// screen size, and its drawn size and frame buffer follow. 0, or the error
// code of the frame buffer's failure. The screen's owner sets it through the
// wiring; until then (or after a null one) a new size changes nothing.
using LogicalSizeChange = int32_t (*)(int32_t width, int32_t height);
void SetLogicalSizeChange(LogicalSizeChange change);

// The arguments of the run-control command (script/commands/
// run_control_command.h) by argument id 0..7; an argument acts only when
// given.
inline constexpr int RUN_CONTROL_ARGUMENT_COUNT = 8;
struct RunControlArguments {
  uint8_t given[RUN_CONTROL_ARGUMENT_COUNT];
  int64_t value[RUN_CONTROL_ARGUMENT_COUNT];
};
// What the command does with its evaluated arguments: screensaver
// permission, running while inactive, the logical screen size (through the
// screen's part) and the run state of the pausable clocks. 0, or -1 after
// the report of the frame buffer's failure.
int32_t ApplyRunControl(const RunControlArguments& args);

// The script file name and line of the instruction that runs (the current
// task's); false when no task runs or its file has no name. The error
// reporter's location source (common/errors.h).
bool RunningInstructionLocation(const char** file, int32_t* line);

// The inactive-window pause. UpdateInactivePause follows the main window's
// activity (every frame and inside the gate); Begin/EndPause are also called
// around a drag of the window caption. EndPause does nothing without an open
// pause, BeginPause nothing while one is open.
void UpdateInactivePause();
void BeginPause();
void EndPause();
// Starts the four clocks at the current time (start-up).
void StartPausableClocks();
// The value of clock k (0..3) in milliseconds; 0 for another k.
uint32_t PausableClockValue(int k);

// Frees a task context, its frames and their texts (all malloc'd).
void FreeTaskContext(TaskContext* ctx);

// Ends a task: its node leaves the tree at once and is freed with its
// context by FreeEndedTasks, after the frame's passes (the pass that ends it
// may still be running it). A node that is not in the tree is left alone.
void EndTaskNode(ObjectNode* node);
// Frees the tasks ended since the last call; the current task becomes none
// when it was one of them. Called after the passes of every frame.
void FreeEndedTasks();
// Returns the scheduler's globals, the pause and the clocks to their
// start-up values and frees the ended tasks (the task tree belongs to the
// object tree).
void ResetScheduler();

}  // namespace vt
