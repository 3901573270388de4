#include "script/script_runtime.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "common/byte_order.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/screen_state.h"
#include "common/sjis.h"
#include "common/window_record.h"
#include "data/project_config.h"
#include "platform/core/clock.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/messages.h"
#include "platform/desktop/windows.h"
#include "platform/input/input.h"
#include "script/script_list.h"

namespace vt {

TaskContext* g_currentTask = nullptr;
ObjectNode* g_currentTaskNode = nullptr;
int32_t g_currentInstruction = 0;
uint8_t g_taskStopped = 0;
uint64_t g_passStamp = 0;
uint8_t g_rerunRequested = 0;
int64_t g_debugStepCount = 0;
uint8_t g_debugCorners = 0;
std::atomic<uint8_t> g_enginePaused{0};
uint32_t g_pauseStart = 0;
std::atomic<uint8_t> g_runWhileInactive{1};
PausableClock g_pausableClocks[PAUSABLE_CLOCK_COUNT] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};

namespace {

constexpr int64_t CORNER_CHECK_INTERVAL = 1024;
constexpr int32_t CORNER_MARGIN = 8;
constexpr uint8_t ALL_CORNERS = 1 | 2 | 4 | 8;
constexpr const char* CORNER_QUESTION =
    "マウスによる画面四隅への移動を検出しました。\n\n強制的に終了します。よろしいですか？";
constexpr const char* CORNER_CAPTION = "[デバッグ機能]";
constexpr uint32_t GATE_SLEEP_MS = 10;

// Guards the pause start, the open flag and the clocks: the window
// procedure begins and ends pauses on the main thread while the frames may
// run on the script thread.
std::mutex g_pauseMutex;
// A pause was begun and not yet ended (g_enginePaused may be cleared by
// running while inactive without ending it).
bool g_pauseOpen = false;

// Tasks ended and not freed yet.
std::vector<ObjectNode*> g_endedTasks;

// Without the wiring: no typewriter, so a task waiting for the reader goes
// on waiting, and no screen, so a new logical size changes nothing.
void NoMessageStep(TaskContext*) {}
int32_t NoLogicalSizeChange(int32_t, int32_t) { return 0; }

MessageStep g_messageStep = NoMessageStep;
LogicalSizeChange g_logicalSizeChange = NoLogicalSizeChange;

// The source line of an instruction of the task's current file; 0 when the
// index is outside the file (the task may have moved to another file).
int32_t LineOfInstruction(const TaskContext& task, int32_t index) {
  if (task.lineTable == nullptr || index < 0 || index >= task.instructionCount) return 0;
  const auto* b = reinterpret_cast<const uint8_t*>(task.lineTable) + static_cast<size_t>(index) * 4;
  return static_cast<int32_t>(ReadLe32(b));
}

// Frees an ended node, what may hang below it and the contexts.
void FreeTaskSubtree(ObjectNode* node) {
  for (ObjectNode* child = node->firstChild; child != nullptr;) {
    ObjectNode* next = child->nextSibling;
    FreeTaskSubtree(child);
    child = next;
  }
  if (g_currentTaskNode == node || (g_currentTask != nullptr && g_currentTask == node->payload)) {
    g_currentTask = nullptr;
    g_currentTaskNode = nullptr;
  }
  FreeTaskContext(static_cast<TaskContext*>(node->payload));
  FreeNodeShell(node);
}

bool QuitRequested() { return g_quitRequested.load(std::memory_order_relaxed) != 0; }

// True once the frame and time waits of the task are over; counts the frame
// wait down by this pass.
bool WaitsOver(TaskContext* ctx) {
  if (ctx->waitFrames > 0) --ctx->waitFrames;
  if (ctx->waitingForTime) {
    const uint32_t now = plat::TimeGetTime();
    // Signed difference: correct across the wrap of the millisecond counter.
    if (static_cast<int32_t>(ctx->waitUntil - now) <= 0) {
      ctx->waitingForTime = 0;
      ctx->waitUntil = 0;
    }
  }
  return ctx->waitFrames <= 0 && !ctx->waitingForTime;
}

// Runs one instruction; false when the task stops for this pass (also
// after reporting that the task ran past the end of its file).
[[gnu::always_inline]] inline bool Step(TaskContext* ctx) {
  const int32_t i = ctx->nextInstruction;
  g_currentInstruction = i;
  uint8_t stopped = 1;
  if (static_cast<uint32_t>(i) < static_cast<uint32_t>(ctx->instructionCount)) [[likely]] {
    ctx->nextInstruction = i + 1;
    const bool direct =
        g_runWhileInactive.load(std::memory_order_relaxed) != 0 || g_enginePaused.load(std::memory_order_relaxed) == 0;
    CommandHandler* const* entries = ctx->stepTable->entries;
    stopped = static_cast<uint8_t>((direct ? entries[1] : entries[0])[i]());
    // g_taskStopped is 0 while the task runs (no handler sets it): only a
    // stop is stored.
    if (stopped == 0) return true;
  } else {
    ReportScriptError(ERROR_BAD_INSTRUCTION, 1);
  }
  g_taskStopped = stopped;
  return false;
}

// Development mode: the cursor visiting all four screen corners (noticed at
// the checks) asks whether to end the program.
void CheckCornerEscape() {
  int32_t x = 0;
  int32_t y = 0;
  plat::GetCursorPos(&x, &y);
  const int32_t w = g_desktopWidth;
  const int32_t h = g_desktopHeight;
  const int32_t low = CORNER_MARGIN;
  if (x <= low && y <= low)
    g_debugCorners |= 1;
  else if (x <= low && y >= h - 1 - low)
    g_debugCorners |= 2;
  else if (x >= w - 1 - low && y <= low)
    g_debugCorners |= 4;
  else if (x >= w - 1 - low && y >= h - 1 - low)
    g_debugCorners |= 8;
  if ((g_debugCorners & ALL_CORNERS) != ALL_CORNERS) return;
  g_debugCorners = 0;
  const int answer = plat::MessageBox(MainWindow().handle, SysText(CORNER_QUESTION), SysText(CORNER_CAPTION),
                                      plat::MB_YESNO | plat::MB_ICONINFORMATION);
  if (answer == plat::IDYES) g_quitRequested.store(1, std::memory_order_relaxed);
}

void RunTask(TaskContext* ctx) {
  g_taskStopped = 0;
  if (g_projectConfig.developmentMode == 0) {
    while (!QuitRequested() && Step(ctx)) {
    }
    return;
  }
  while (!QuitRequested()) {
    const bool goesOn = Step(ctx);
    if (++g_debugStepCount % CORNER_CHECK_INTERVAL == 0) CheckCornerEscape();
    if (!goesOn) return;
  }
}

// Resumes a stopped clock: the time it stood still does not count.
void ResumeClock(PausableClock& clock, uint32_t now) {
  clock.running = 1;
  clock.base += now - clock.pausedAt;
  clock.pausedAt = 0;
}

}  // namespace

int32_t RunTasks(ObjectNode* node) {
  if (node == nullptr) return 0;
  const int32_t n = node->childCount;
  for (int32_t p = n; p >= 1; --p) {
    ObjectNode* child = NthChild(node, p);
    if (child == nullptr) continue;
    auto* ctx = static_cast<TaskContext*>(child->payload);
    if (ctx == nullptr || ctx->runFlag1 == 0 || ctx->runFlag2 == 0) continue;
    if (child->isGroup) {
      RunTasks(child);
      continue;
    }
    g_currentTask = ctx;
    g_currentTaskNode = child;
    if (static_cast<uint64_t>(ctx->passStamp) == g_passStamp) continue;
    ctx->passStamp = static_cast<int64_t>(g_passStamp);
    // The message step acts only while the task waits for the reader.
    if (ctx->waitsForMessage) g_messageStep(ctx);
    if (ctx->waitsForMessage) continue;
    if (!WaitsOver(ctx)) continue;
    // A task never placed in a script file has nothing to run.
    if (ctx->stepTable == nullptr) continue;
    RunTask(ctx);
  }
  return 0;
}

int32_t PauseGate() {
  // Only the main thread pumps: window procedures run there. On the script
  // thread the main loop goes on servicing the queue and turns WM_QUIT into
  // g_running 0, which ends the wait here as well.
  const bool pumps = plat::IsMainThread();
  while (g_enginePaused.load(std::memory_order_relaxed) == 1) {
    UpdateInactivePause();
    plat::Message message;
    while (pumps && plat::PeekMessage(&message, false)) {
      if (!plat::GetMessage(&message)) {
        g_running.store(0, std::memory_order_relaxed);
        break;
      }
      plat::TranslateMessage(message);
      plat::DispatchMessage(message);
    }
    if (g_running.load(std::memory_order_relaxed) == 0 || QuitRequested()) return 1;
    // The pause may have ended while the messages were handled.
    if (g_enginePaused.load(std::memory_order_relaxed) != 1) break;
    plat::SleepMs(GATE_SLEEP_MS);
  }
  const TaskContext* ctx = g_currentTask;
  return ctx->stepTable->entries[1][g_currentInstruction]();
}

int32_t CmdUnknown() {
  ReportScriptError(ERROR_BAD_INSTRUCTION, 1);
  return -1;
}

void SetMessageStep(MessageStep step) { g_messageStep = step != nullptr ? step : NoMessageStep; }

void SetLogicalSizeChange(LogicalSizeChange change) {
  g_logicalSizeChange = change != nullptr ? change : NoLogicalSizeChange;
}

bool RunningInstructionLocation(const char** file, int32_t* line) {
  if (g_scriptFileList.names == nullptr || g_currentTask == nullptr) return false;
  const char* name = ScriptFileName(g_currentTask->scriptFile);
  if (name == nullptr) return false;
  *file = name;
  *line = LineOfInstruction(*g_currentTask, g_currentInstruction);
  return true;
}

void UpdateInactivePause() {
  if (g_runWhileInactive.load(std::memory_order_relaxed) != 0) {
    g_enginePaused.store(0, std::memory_order_relaxed);
    return;
  }
  const bool active = MainWindow().active != 0;
  const bool paused = g_enginePaused.load(std::memory_order_relaxed) != 0;
  if (!active && !paused)
    BeginPause();
  else if (active && paused)
    EndPause();
}

void BeginPause() {
  std::lock_guard<std::mutex> lock(g_pauseMutex);
  if (g_pauseOpen && g_enginePaused.load(std::memory_order_relaxed) != 0) return;
  g_pauseOpen = true;
  g_pauseStart = plat::TimeGetTime();
  g_enginePaused.store(1, std::memory_order_relaxed);
}

void EndPause() {
  std::lock_guard<std::mutex> lock(g_pauseMutex);
  g_enginePaused.store(0, std::memory_order_relaxed);
  if (!g_pauseOpen) return;
  const uint32_t d = plat::TimeGetTime() - g_pauseStart;
  for (auto& clock : g_pausableClocks)
    if (clock.running) clock.base += d;
  g_pauseOpen = false;
  g_pauseStart = 0;
}

void StartPausableClocks() {
  std::lock_guard<std::mutex> lock(g_pauseMutex);
  const uint32_t now = plat::TimeGetTime();
  for (auto& clock : g_pausableClocks) clock = PausableClock{now, 1, 0};
}

uint32_t PausableClockValue(int k) {
  if (k < 0 || k >= PAUSABLE_CLOCK_COUNT) return 0;
  std::lock_guard<std::mutex> lock(g_pauseMutex);
  const PausableClock& clock = g_pausableClocks[k];
  return (clock.running ? plat::TimeGetTime() : clock.pausedAt) - clock.base;
}

int32_t ApplyRunControl(const RunControlArguments& args) {
  WindowRecord& main = MainWindow();
  if (args.given[0]) {
    g_screensaverAllowed = static_cast<uint8_t>(args.value[0]);
    // The desktop asks no window whether its screensaver may start: it is
    // switched off while the game blocks it.
    plat::SetScreenSaverBlocked(g_screensaverAllowed == 0);
  }
  if (args.given[1] && main.active) g_runWhileInactive.store(static_cast<uint8_t>(args.value[1]));
  if (args.given[2] && args.given[3]) {
    const int64_t w = args.value[2];
    const int64_t h = args.value[3];
    // The limits of the configured screen size.
    if (w >= 128 && w <= 8192 && h >= 16 && h <= 8192) {
      // No memory: 104030, as at start-up (a drawn width over 8192, 100010,
      // can only come from a client area that wide).
      const int32_t failure = g_logicalSizeChange(static_cast<int32_t>(w), static_cast<int32_t>(h));
      if (failure != 0) {
        ReportErrorFormat(failure, 1, "FrameBuffer");
        return -1;
      }
    }
  }
  {
    std::lock_guard<std::mutex> lock(g_pauseMutex);
    for (int k = 0; k < PAUSABLE_CLOCK_COUNT; ++k) {
      if (!args.given[4 + k]) continue;
      PausableClock& clock = g_pausableClocks[k];
      const uint8_t state = static_cast<uint8_t>(args.value[4 + k]);
      if (clock.running && state == 0) {
        clock.running = 0;
        clock.pausedAt = plat::TimeGetTime();
      } else if (!clock.running && state == 1) {
        ResumeClock(clock, plat::TimeGetTime());
      }
    }
  }
  return 0;
}

void FreeTaskContext(TaskContext* ctx) {
  if (ctx == nullptr) return;
  for (int k = 0; k < TASK_STACK_DEPTH; ++k) {
    std::free(ctx->blockFrames[k]);
    if (CallFrame* call = ctx->callFrames[k]) {
      for (char* text : call->stringParams) std::free(text);
      for (char* text : call->stringReturns) std::free(text);
      std::free(call);
    }
    std::free(ctx->loopFrames[k]);
  }
  for (char* text : ctx->stringParams) std::free(text);
  std::free(ctx);
}

void EndTaskNode(ObjectNode* node) {
  if (node == nullptr || node->parent == nullptr) return;
  const int32_t before = node->parent->childCount;
  UnlinkNode(node);
  if (node->parent->childCount == before) return;  // it was not in the tree
  // Cleared links keep the node from ever reading as linked again.
  node->parent = nullptr;
  node->prevSibling = nullptr;
  node->nextSibling = nullptr;
  g_endedTasks.push_back(node);
}

void FreeEndedTasks() {
  for (ObjectNode* node : g_endedTasks) FreeTaskSubtree(node);
  g_endedTasks.clear();
}

void ResetScheduler() {
  FreeEndedTasks();
  g_currentTask = nullptr;
  g_currentTaskNode = nullptr;
  g_currentInstruction = 0;
  g_taskStopped = 0;
  g_passStamp = 0;
  g_rerunRequested = 0;
  g_debugStepCount = 0;
  g_debugCorners = 0;
  g_runWhileInactive.store(1);
  std::lock_guard<std::mutex> lock(g_pauseMutex);
  g_enginePaused.store(0);
  g_pauseStart = 0;
  g_pauseOpen = false;
  for (auto& clock : g_pausableClocks) clock = PausableClock{0, 1, 0};
}

}  // namespace vt
