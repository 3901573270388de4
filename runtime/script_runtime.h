// Script tasks and the scheduler that runs them: every task is a node under
// the task root whose payload is a TaskContext; once or more per frame
// RunTasks lets every runnable task run instructions until a handler asks it
// to stop for the pass.
#pragma once
#include <atomic>
#include <cstdint>

#include "runtime/object_tree.h"

namespace vt {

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

struct PausableClock {
  uint32_t base;
  uint8_t running;
  uint32_t pausedAt;
};

extern TaskContext* g_currentTask;
extern ObjectNode* g_currentTaskNode;
extern int32_t g_currentInstruction;
extern uint8_t g_taskStopped;
extern uint64_t g_passStamp;
extern uint8_t g_rerunRequested;
extern int64_t g_debugStepCount;
extern uint8_t g_debugCorners;
extern std::atomic<uint8_t> g_enginePaused;
extern uint32_t g_pauseStart;
extern std::atomic<uint8_t> g_runWhileInactive;
extern PausableClock g_pausableClocks[4];

int32_t RunTasks(ObjectNode* node);
int32_t PauseGate();
int32_t CmdUnknown();
int32_t CmdRunControl();
void UpdateInactivePause();
void BeginPause();
void EndPause();
// Starts the four clocks at the current time (start-up).
void StartPausableClocks();
// The value of clock k (0..3) in milliseconds.
uint32_t PausableClockValue(int k);

// The message step of a task waiting for the reader at a message end; acts
// only while waitsForMessage is set.
void StepMessage(TaskContext* ctx);

// Frees a task context and its frames.
void FreeTaskContext(TaskContext* ctx);
void ResetScheduler();

}  // namespace vt
