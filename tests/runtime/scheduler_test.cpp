/*
 * Tests the script task scheduler by running small in-memory scripts whose handlers log
 * "<task>:<instruction>" and count their calls. Each test resets the engine and the test-side
 * state in SetUp and TearDown, builds tasks and groups under the task root with chosen priorities,
 * and places each task at an instruction of a FakeScript. Frames are driven through the harness's
 * frame loop, or one pass at a time through RunTasks. Later sections cover the inactive-window
 * pause and its message gate, the pausable clocks, the run-control command and frame-buffer
 * sizing, and the corner escape of development mode.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/globals.h"
#include "common/screen_state.h"
#include "common/window_record.h"
#include "data/project_config.h"
#include "platform/core/backend.h"
#include "platform/core/clock.h"
#include "platform/core/record.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/messages.h"
#include "platform/desktop/surface.h"
#include "platform/input/input.h"
#include "script/object_tree.h"
#include "script/script_runtime.h"
#include "shell/tree_roots.h"
#include "tests/support/harness.h"
#include "text/message_state.h"
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"
#include "tools/script_writer.h"

namespace vt {
namespace {

// What the recording handlers saw: "<task>:<instruction>" per call.
std::vector<std::string> g_log;
// Counts handler calls; Walk increments it directly without Log, so its tests leave g_log empty.
int64_t g_calls = 0;

// Falls back to "?" when there is no current node or it has no name, so Log never builds a string
// from a null pointer.
std::string TaskName() {
  return g_currentTaskNode != nullptr && g_currentTaskNode->name != nullptr ? g_currentTaskNode->name : "?";
}
void Log() {
  g_log.push_back(TaskName() + ":" + std::to_string(g_currentInstruction));
  ++g_calls;
}

// The comma operator logs first; 0 lets the task go on to its next instruction in the same pass,
// while Stop's 1 ends the task for this pass.
int32_t Continue() { return Log(), 0; }
int32_t Stop() { return Log(), 1; }
// Jumps back to the file's first instruction and stops for the pass.
int32_t Yield() {
  Log();
  g_currentTask->nextInstruction = 0;
  return 1;
}
// Only the low byte of the result decides: 256 has low byte 0 and goes on like Continue, while -1
// and 0x1FF both have low byte 0xFF and stop the task.
int32_t Return256() { return Log(), 256; }
int32_t ReturnMinus1() { return Log(), -1; }
int32_t Return0x1FF() { return Log(), 0x1FF; }
// Returns 0, yet the task's next instruction is not run: the quit flag of ReportError raises
// g_quitRequested, which the scheduler checks before each instruction.
int32_t ReportWithQuit() {
  Log();
  ReportError(100010, 1);
  return 0;
}

// A script file built in memory: array [0] the pause gate, array [1] the
// given handlers.
struct FakeScript {
  // gate is sized to own so both arrays cover the same instructionCount that Place sets. table
  // keeps the vectors' data pointers, so neither vector may be resized afterwards; scripts_ holds
  // each FakeScript by unique_ptr, which keeps its address fixed.
  explicit FakeScript(std::vector<CommandHandler> handlers) : own(std::move(handlers)), gate(own.size(), PauseGate) {
    table.entries[0] = gate.data();
    table.entries[1] = own.data();
  }
  std::vector<CommandHandler> own;
  std::vector<CommandHandler> gate;
  StepTable table{};
};

class SchedulerTest : public testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }

  // Clearing scripts_ frees every FakeScript, so no step table from an earlier case may be used
  // after this; loop tests call it at the top of each case.
  void ResetAll() {
    ResetEngine();
    g_log.clear();
    g_calls = 0;
    scripts_.clear();
  }

  // A bare task root without the start-up children.
  void MakeTaskRoot() {
    // CreateTreeRoots adds start-up children such as "SYSTEM"; each is unlinked, then its payload
    // is freed as a TaskContext and then its node shell, until the root has no child left.
    CreateTreeRoots();
    while (g_taskRoot->firstChild != nullptr) {
      ObjectNode* c = g_taskRoot->firstChild;
      UnlinkNode(c);
      FreeTaskContext(static_cast<TaskContext*>(c->payload));
      FreeNodeShell(c);
    }
  }

  // The script lives until the next ResetAll and may be placed in several tasks at once, as the
  // first test does with one yield script.
  const FakeScript* Script(std::vector<CommandHandler> handlers) {
    scripts_.push_back(std::make_unique<FakeScript>(std::move(handlers)));
    return scripts_.back().get();
  }

  // instructionCount comes from the handler count, so instructions 0 to size-1 are in the file; at
  // is stored as given, and out-of-range starts are exercised in a later test.
  static void Place(TaskContext* ctx, const FakeScript* script, int32_t at = 0) {
    ctx->stepTable = &script->table;
    ctx->instructionCount = static_cast<int32_t>(script->own.size());
    ctx->nextInstruction = at;
  }

  // A task node at path with its context placed at the start of script.
  TaskContext* AddTask(const char* path, int64_t priority, const FakeScript* script) {
    // The last argument is 0 for a task, while AddGroup passes 1; EXPECT_NE reports the failing
    // path but lets the test go on.
    ObjectNode* node = CreateNode(g_taskRoot, path, priority, 0);
    EXPECT_NE(node, nullptr) << path;
    TaskContext* ctx = AttachTaskContext(node);
    // A null script leaves the context unplaced, like "open/unplaced", which then never runs.
    if (script != nullptr) Place(ctx, script);
    return ctx;
  }

  // The group gets its own TaskContext, and its run flags decide whether the tasks below it run.
  TaskContext* AddGroup(const char* path, int64_t priority) {
    return AttachTaskContext(CreateNode(g_taskRoot, path, priority, 1));
  }

  // The frame loop's part: a pass, repeated while one asked for another.
  static int RunFrame() { return test::RunFramePasses(); }

  // Owns every FakeScript handed out by Script.
  std::vector<std::unique_ptr<FakeScript>> scripts_;
};

using Log_ = std::vector<std::string>;

TEST_F(SchedulerTest, RunsSiblingsFromHighestPriorityAndLaterInsertionFirst) {
  CreateTreeRoots();
  const FakeScript* yield = Script({Yield});
  // Places the start-up "SYSTEM" task into the yield script so it logs alongside the added tasks.
  Place(static_cast<TaskContext*>(FindNodeByPath(g_taskRoot, "SYSTEM", 0)->payload), yield);
  AddTask("low", 100, yield);  // equal to "SYSTEM" and the group, inserted last
  AddTask("high", 200, yield);
  AddTask("high2", 200, yield);
  AddTask("/inGroup", 0, yield);  // inside the empty-named group
  AddGroup("g", 150);
  AddTask("g/member", 5, yield);

  RunFrame();
  // Priority 200 runs first with the later-inserted "high2" ahead of "high", then group "g" at 150
  // with its member, then the three at 100 with "low", inserted last, first. The second frame
  // repeats the order because Yield resets each task to instruction 0.
  EXPECT_EQ(g_log, (Log_{"high2:0", "high:0", "member:0", "low:0", "SYSTEM:0", "inGroup:0"}));
  g_log.clear();
  RunFrame();
  EXPECT_EQ(g_log, (Log_{"high2:0", "high:0", "member:0", "low:0", "SYSTEM:0", "inGroup:0"}));
}

TEST_F(SchedulerTest, RunsOnlyTasksWhoseRunFlagsAndGroupFlagsAreSet) {
  MakeTaskRoot();
  const FakeScript* yield = Script({Yield});
  AddTask("both", 1, yield);
  AddTask("flag1Off", 2, yield)->runFlag1 = 0;
  AddTask("flag2Off", 3, yield)->runFlag2 = 0;
  AddGroup("stopped", 4)->runFlag2 = 0;
  AddTask("stopped/inside", 1, yield);
  AddGroup("open", 5);
  AddTask("open/inside", 1, yield);
  AddGroup("open/closed", 2)->runFlag1 = 0;
  AddTask("open/closed/deep", 1, yield);
  AddTask("open/unplaced", 3, nullptr);  // never placed in a file
  FreeTaskContext(AddTask("noPayload", 0, yield));
  g_taskRoot->firstChild->payload = nullptr;  // a node without payload

  RunFrame();
  // Only "open/inside" (group priority 5) and "both" run: a cleared run flag on the task or on any
  // enclosing group, no placement, or no payload each keep a task out, and none of them reports an
  // error.
  EXPECT_EQ(g_log, (Log_{"inside:0", "both:0"}));
  EXPECT_EQ(ErrorReports().size(), 0u);
}

TEST_F(SchedulerTest, HandlerResultStopsTheTaskByItsLowByteOnly) {
  struct Case {
    CommandHandler first;
    bool goesOn;
  };
  const Case cases[] = {
      {Continue, true}, {Return256, true}, {Stop, false}, {ReturnMinus1, false}, {Return0x1FF, false}};
  for (const Case& c : cases) {
    ResetAll();
    MakeTaskRoot();
    TaskContext* ctx = AddTask("t", 1, Script({c.first, Yield}));
    RunFrame();
    EXPECT_EQ(g_log.size(), c.goesOn ? 2u : 1u);
    // Going on runs Yield, which resets nextInstruction to 0; a stopping first handler leaves it
    // at 1, already advanced past itself.
    EXPECT_EQ(ctx->nextInstruction, c.goesOn ? 0 : 1);
  }
}

TEST_F(SchedulerTest, HandlerSeesItsInstructionAndTheNextAlreadyAdvanced) {
  MakeTaskRoot();
  // Statics, because a lambda turned into a function pointer by unary + cannot capture.
  static int32_t seenNext = -1;
  static int32_t seenCurrent = -1;
  const FakeScript* script = Script({Continue, Continue, +[]() -> int32_t {
                                       seenNext = g_currentTask->nextInstruction;
                                       seenCurrent = g_currentInstruction;
                                       g_currentTask->nextInstruction = 0;
                                       return 1;
                                     }});
  AddTask("t", 1, script);
  RunFrame();
  EXPECT_EQ(seenCurrent, 2);
  // The third handler sits at instruction 2 and already sees nextInstruction 3, so a handler that
  // wants to jump must overwrite it, as this one does with 0.
  EXPECT_EQ(seenNext, 3);
}

TEST_F(SchedulerTest, FrameWaitCountsEveryPassIncludingReruns) {
  for (int32_t wait : {1, 2, 3}) {
    ResetAll();
    MakeTaskRoot();
    static int32_t s_wait;
    s_wait = wait;
    // Pass 1 sets the wait; it runs again in pass 1 + wait.
    AddTask("t", 1, Script({+[]() -> int32_t {
              Log();
              g_currentTask->waitFrames = s_wait;
              g_currentTask->nextInstruction = 0;
              return 1;
            }}));
    std::vector<int> runPasses;
    // Each iteration imitates one pass of the frame loop: clear the rerun request, advance the
    // pass stamp, run the tree once.
    for (int pass = 1; pass <= 8; ++pass) {
      const int64_t before = g_calls;
      g_rerunRequested = 0;
      ++g_passStamp;
      RunTasks(g_taskRoot);
      if (g_calls != before) runPasses.push_back(pass);
    }
    std::vector<int> expected;
    // A wait of w set in pass 1 lets the task run in passes 1, 1+w, 1+2w and so on; for w 2 that
    // is 1, 3, 5, 7.
    for (int p = 1; p <= 8; p += wait) expected.push_back(p);
    EXPECT_EQ(runPasses, expected) << "wait " << wait;
  }

  // With the frame loop: a re-run pass counts like any other.
  ResetAll();
  MakeTaskRoot();
  static int s_pass;
  s_pass = 0;
  AddTask("waiter", 1, Script({+[]() -> int32_t {
            Log();
            g_currentTask->waitFrames = 3;
            g_currentTask->nextInstruction = 0;
            return 1;
          }}));
  AddTask("rerunner", 2, Script({+[]() -> int32_t {
            // Asks for a second pass in the first frame only.
            if (++s_pass == 1) g_rerunRequested = 1;
            g_currentTask->nextInstruction = 0;
            return 1;
          }}));
  // In frame 1 the rerunner asks for a second pass, and that pass counts as the waiter's first
  // waited pass; frame 2 is pass 3, and frame 3 is pass 4 = 1 + 3, where the waiter runs again.
  EXPECT_EQ(RunFrame(), 2);  // waiter runs in pass 1, waits passes 2 and 3
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(RunFrame(), 1);  // pass 3
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(RunFrame(), 1);  // pass 4
  EXPECT_EQ(g_calls, 2);
}

TEST_F(SchedulerTest, NegativeFrameWaitIsNoWait) {
  MakeTaskRoot();
  TaskContext* ctx = AddTask("t", 1, Script({Yield}));
  ctx->waitFrames = -5;
  RunFrame();
  // A wait of -5 is treated like 0, so the task runs in the first frame.
  EXPECT_EQ(g_calls, 1);
}

TEST_F(SchedulerTest, TimeWaitEndsAtItsTimeAlsoAcrossTheWrap) {
  struct Case {
    uint32_t start;
    uint32_t waitMs;
  };
  // The last two end exactly at 0 and just past the wrap of the counter.
  const Case cases[] = {{1000, 50}, {0xFFFFFF00u, 0x200}, {0xFFFFFE00u, 0x200}, {0xFFFFFFFFu, 1}, {0x7FFFFFF0u, 0x20}};
  for (const Case& c : cases) {
    ResetAll();
    MakeTaskRoot();
    static uint32_t s_wait;
    s_wait = c.waitMs;
    plat::SetVirtualTime(c.start);
    AddTask("t", 1, Script({+[]() -> int32_t {
              Log();
              SetTaskTimeWait(g_currentTask, plat::TimeGetTime() + s_wait);
              g_currentTask->nextInstruction = 0;
              return 1;
            }}));
    RunFrame();
    ASSERT_EQ(g_calls, 1);
    // One millisecond before the end the task is still held and the final millisecond releases it;
    // for {1000, 50} it waits at 1049 and runs at 1050. The other cases end past the 32-bit wrap
    // (0xFFFFFF00 + 0x200 = 0x100) or cross the signed midpoint (0x7FFFFFF0 + 0x20).
    plat::AdvanceVirtualTime(c.waitMs - 1);
    RunFrame();
    EXPECT_EQ(g_calls, 1) << "start " << c.start;
    plat::AdvanceVirtualTime(1);
    RunFrame();
    EXPECT_EQ(g_calls, 2) << "start " << c.start;
  }
}

TEST_F(SchedulerTest, StampKeepsAMovedTaskToOneVisitPerPass) {
  MakeTaskRoot();
  AddTask("a", 1, Script({Yield}));
  // Moves itself below every sibling, where the pass comes again.
  AddTask("mover", 9, Script({+[]() -> int32_t {
            Log();
            SetNodeOrder(g_currentTaskNode, 0);
            g_currentTask->nextInstruction = 0;
            return 1;
          }}));
  // The mover comes first and moves to the first position, where the pass
  // finds it again instead of "a".
  RunFrame();
  EXPECT_EQ(g_log, (Log_{"mover:0"}));
  // In the next frame the stamp has moved on, so "a", now above the mover, runs first and the
  // mover runs exactly once.
  RunFrame();
  EXPECT_EQ(g_log, (Log_{"mover:0", "a:0", "mover:0"}));
}

TEST_F(SchedulerTest, TaskStartedAtAPassedPositionRunsInTheRerunPass) {
  MakeTaskRoot();
  static const FakeScript* s_started;
  s_started = Script({Yield});
  AddTask("high", 200, Script({Yield}));
  AddTask("starter", 100,
          Script({+[]() -> int32_t {
                    Log();
                    ObjectNode* node = CreateNode(g_taskRoot, "new", 300, 0);
                    Place(AttachTaskContext(node), s_started);
                    g_rerunRequested = 1;
                    // Setting nextInstruction to 1 and clearing runFlag1 keep the starter from
                    // running again in the rerun pass.
                    g_currentTask->nextInstruction = 1;  // past this starter: stop it
                    g_currentTask->runFlag1 = 0;
                    return 1;
                  },
                  Yield}));
  EXPECT_EQ(RunFrame(), 2);
  // "new" at priority 300 sits where pass 1 had already passed, so it first runs in pass 2, which
  // RunFrame counts; the stopped starter is skipped there.
  EXPECT_EQ(g_log, (Log_{"high:0", "starter:0", "new:0", "high:0"}));
}

TEST_F(SchedulerTest, QuitRequestStopsEveryTaskBeforeItsNextInstruction) {
  MakeTaskRoot();
  AddTask("first", 2, Script({ReportWithQuit, Continue, Yield}));
  AddTask("second", 1, Script({Yield}));
  EXPECT_EQ(RunFrame(), 1);
  // Only one pass runs: first's Continue and second's Yield never run once the quit request is up.
  EXPECT_EQ(g_log, (Log_{"first:0"}));
  EXPECT_EQ(g_quitRequested.load(), 1);
}

TEST_F(SchedulerTest, UnknownCommandReportsAndEndsTheProgram) {
  MakeTaskRoot();
  AddTask("t", 2, Script({Continue, CmdUnknown, Yield}));
  AddTask("other", 1, Script({Yield}));
  RunFrame();
  // CmdUnknown does not log, so only the Continue before it shows; "other" never runs after the
  // quit request.
  EXPECT_EQ(g_log, (Log_{"t:0"}));
  ASSERT_EQ(ErrorReports().size(), 1u);
  EXPECT_EQ(ErrorReports()[0].code, 900050);
  EXPECT_EQ(ErrorReports()[0].quitFlag, 1);
  EXPECT_EQ(g_quitRequested.load(), 1);
  // Called directly, the unknown command returns -1, whose low byte 0xFF would stop a task.
  EXPECT_EQ(CmdUnknown(), -1);
}

TEST_F(SchedulerTest, InstructionOutsideTheFileEndsTheProgramWithoutRunningIt) {
  // Falling off the end, a jump target past it, and one before the start.
  struct Case {
    int32_t start;
    size_t handlersRun;
    int32_t reportedAt;
  };
  const Case cases[] = {
      {0, 2, 2}, {2, 0, 2}, {1000, 0, 1000}, {-1, 0, -1}, {INT32_MIN, 0, INT32_MIN}, {INT32_MAX, 0, INT32_MAX}};
  for (const Case& c : cases) {
    ResetAll();
    MakeTaskRoot();
    TaskContext* ctx = AddTask("t", 1, Script({Continue, Continue}));
    ctx->nextInstruction = c.start;
    RunFrame();
    EXPECT_EQ(g_log.size(), c.handlersRun);
    ASSERT_EQ(ErrorReports().size(), 1u) << c.start;
    EXPECT_EQ(ErrorReports()[0].code, 900050);
    EXPECT_EQ(g_quitRequested.load(), 1);
    EXPECT_EQ(g_currentInstruction, c.reportedAt);
    EXPECT_EQ(g_taskStopped, 1);
  }
}

TEST_F(SchedulerTest, MessageWaitHoldsTheTask) {
  MakeTaskRoot();
  TaskContext* ctx = AddTask("t", 1, Script({Yield}));
  // A message the typewriter cannot finish: it has no target layer.
  g_messageState.codes[0] = MESSAGE_CODE_WAIT;
  g_messageState.codeCount = 1;
  ctx->waitsForMessage = 1;
  ctx->waitFrames = 2;
  RunFrame();
  EXPECT_EQ(g_calls, 0);
  // While the message holds the task its frame wait is not counted down; once the flag is cleared,
  // the following frames spend the wait before the task runs.
  EXPECT_EQ(ctx->waitFrames, 2);  // the frame wait does not count meanwhile
  ctx->waitsForMessage = 0;
  RunFrame();
  RunFrame();
  EXPECT_EQ(g_calls, 1);
}

// --- The inactive-window pause --------------------------------------------

class PauseTest : public SchedulerTest {
 protected:
  // A function-local static, so that the static handler RecordTime can reach it without a fixture
  // instance.
  static std::vector<uint32_t>& Times() {
    static std::vector<uint32_t> times;
    return times;
  }
  // Records the virtual time at which the handler runs, which shows when the pause released the
  // task.
  static int32_t RecordTime() {
    Times().push_back(plat::TimeGetTime());
    g_currentTask->nextInstruction = 0;
    return 1;
  }
  void SetUp() override {
    SchedulerTest::SetUp();
    Times().clear();
    MakeTaskRoot();
    AddTask("t", 1, Script({RecordTime}));
  }
};

TEST_F(PauseTest, InactiveWindowHoldsHandlersAndStopsTheClocks) {
  const uint32_t start = 0xFFFFF000u;  // the pause spans the wrap
  plat::SetVirtualTime(start);
  StartPausableClocks();
  g_runWhileInactive.store(0);
  MainWindow().active = 0;
  plat::AdvanceVirtualTime(100);
  // With the window inactive and running while inactive off, the poll opens the pause at the
  // current time, start + 100.
  UpdateInactivePause();  // the frame's input poll
  ASSERT_EQ(g_enginePaused.load(), 1);
  EXPECT_EQ(g_pauseStart, start + 100);

  static uint32_t s_wake;
  // start + 5100 wraps to 1004; the sleep hook compares by signed difference so the wake time is
  // reached across the wrap.
  s_wake = start + 5100;
  plat::SetSleepHook([](uint32_t now) {
    EXPECT_TRUE(Times().empty()) << "a handler ran during the pause";
    if (static_cast<int32_t>(now - s_wake) >= 0) MainWindow().active = 1;
  });
  RunFrame();
  ASSERT_EQ(Times().size(), 1u);
  EXPECT_GE(static_cast<int32_t>(Times()[0] - s_wake), 0);
  EXPECT_LT(static_cast<int32_t>(Times()[0] - s_wake), 10);
  EXPECT_EQ(g_enginePaused.load(), 0);
  // Each clock reads only the 100 ms before the pause; the roughly 5000 ms spent in the gate are
  // left out of every clock.
  for (int k = 0; k < PAUSABLE_CLOCK_COUNT; ++k) EXPECT_EQ(PausableClockValue(k), 100u) << k;
}

TEST_F(PauseTest, RunningWhileInactiveNeverPauses) {
  StartPausableClocks();
  MainWindow().active = 0;
  g_runWhileInactive.store(1);
  UpdateInactivePause();
  EXPECT_EQ(g_enginePaused.load(), 0);
  RunFrame();
  EXPECT_EQ(Times().size(), 1u);
  // A paused engine does not hold the task while running while inactive.
  g_enginePaused.store(1);
  // Even with g_enginePaused forced to 1, running while inactive lets the handler run.
  RunFrame();
  EXPECT_EQ(Times().size(), 2u);
}

TEST_F(PauseTest, GateDispatchesMessagesAndStopsOnQuit) {
  static std::vector<uint32_t> seen;
  seen.clear();
  // Records each message id dispatched to window handle 1 so the test can see the gate dispatch
  // the posted WM_USER + 1.
  plat::SetWindowProc(1, [](plat::WindowHandle, uint32_t id, uint64_t, int64_t) -> int64_t {
    seen.push_back(id);
    return 0;
  });
  g_runWhileInactive.store(0);
  MainWindow().active = 0;
  UpdateInactivePause();
  plat::PostMessage(1, plat::WM_USER + 1, 0, 0);
  plat::SetSleepHook([](uint32_t) { plat::PostQuitMessage(0); });
  RunFrame();
  EXPECT_EQ(seen, (std::vector<uint32_t>{plat::WM_USER + 1}));
  // A quit message ends the gate with g_running cleared; the engine stays paused and no handler
  // ran.
  EXPECT_EQ(g_running.load(), 0);
  EXPECT_TRUE(Times().empty());
  EXPECT_EQ(g_enginePaused.load(), 1);
}

TEST_F(PauseTest, GateStopsWhenQuitIsRequestedFromAnotherThread) {
  g_runWhileInactive.store(0);
  MainWindow().active = 0;
  UpdateInactivePause();
  plat::SetSleepHook([](uint32_t) { g_quitRequested.store(1); });
  RunFrame();
  EXPECT_TRUE(Times().empty());
  // A quit request from another thread also ends the gate without running the handler, but unlike
  // a quit message it leaves g_running at 1.
  EXPECT_EQ(g_running.load(), 1);
}

TEST_F(PauseTest, CaptionDragPausesAndUnmatchedEndsChangeNothing) {
  plat::SetVirtualTime(1000);
  StartPausableClocks();
  plat::AdvanceVirtualTime(500);
  EndPause();  // no pause open
  // With no pause open EndPause changes nothing, so clock 0 still shows the full 500 ms.
  EXPECT_EQ(PausableClockValue(0), 500u);

  BeginPause();
  plat::AdvanceVirtualTime(300);
  BeginPause();  // still the same pause
  plat::AdvanceVirtualTime(200);
  EndPause();
  // The second BeginPause joins the open pause, so all 300 + 200 ms are left out and the clock
  // stays at 500.
  EXPECT_EQ(PausableClockValue(0), 500u);
  plat::AdvanceVirtualTime(50);
  EndPause();  // the drag ended after the window already ended the pause
  // The extra EndPause finds no pause open: the 50 ms count and g_pauseStart stays 0.
  EXPECT_EQ(PausableClockValue(0), 550u);
  EXPECT_EQ(g_enginePaused.load(), 0);
  EXPECT_EQ(g_pauseStart, 0u);
}

// --- Pausable clocks and the run-control command --------------------------

RunControlArguments Args(std::initializer_list<std::pair<int, int64_t>> given) {
  // Value-initialised, so every argument id not listed counts as not given.
  RunControlArguments a{};
  for (const auto& [id, value] : given) {
    a.given[id] = 1;
    a.value[id] = value;
  }
  return a;
}

TEST_F(SchedulerTest, StoppedClockFallsBehindByTheStopAcrossTheWrap) {
  plat::SetVirtualTime(0xFFFFF000u);
  StartPausableClocks();
  plat::AdvanceVirtualTime(1000);
  // Id 5 with value 0 stops clock 1, while id 6 with value 2 is no valid state and leaves clock 2
  // running.
  EXPECT_EQ(ApplyRunControl(Args({{5, 0}, {6, 2}})), 0);  // stop clock 2; 2 is no state
  plat::AdvanceVirtualTime(5000);
  EXPECT_EQ(PausableClockValue(1), 1000u);
  ApplyRunControl(Args({{5, 0}}));      // stopping a stopped clock changes nothing
  ApplyRunControl(Args({{4, 1}}));      // resuming a running one neither
  ApplyRunControl(Args({{5, 0x101}}));  // low byte 1
  plat::AdvanceVirtualTime(100);
  // Clock 0 ran 1000 + 5000 + 100; clock 1 lost the 5000 it was stopped, giving 1100; indexes 4
  // and -1 read 0.
  EXPECT_EQ(PausableClockValue(0), 6100u);
  EXPECT_EQ(PausableClockValue(1), 1100u);
  EXPECT_EQ(PausableClockValue(2), 6100u);
  EXPECT_EQ(PausableClockValue(3), 6100u);
  EXPECT_EQ(PausableClockValue(4), 0u);
  EXPECT_EQ(PausableClockValue(-1), 0u);
}

TEST_F(SchedulerTest, StoppedClockIsNotMovedByTheEnginePause) {
  plat::SetVirtualTime(0);
  StartPausableClocks();
  plat::AdvanceVirtualTime(100);
  ApplyRunControl(Args({{4, 0}}));
  BeginPause();
  plat::AdvanceVirtualTime(1000);
  EndPause();
  ApplyRunControl(Args({{4, 1}}));
  // Clock 0 was stopped before the engine pause and reads 100 after resuming, so the pause is not
  // taken off it a second time; clock 1 ran throughout but loses the 1000 paused ms.
  EXPECT_EQ(PausableClockValue(0), 100u);
  EXPECT_EQ(PausableClockValue(1), 100u);
}

TEST_F(SchedulerTest, RunControlSwitchesScreensaverAndRunningWhileInactive) {
  struct Case {
    uint8_t active;
    int64_t value;
    uint8_t expected;
  };
  // Only the low byte counts, so 0x201 allows the screensaver and 0x100 acts as 0; with the window
  // inactive, value 0 still leaves running while inactive at 1.
  const Case cases[] = {{1, 0, 0}, {1, 0x100, 0}, {1, 1, 1}, {0, 0, 1}};
  for (const Case& c : cases) {
    ResetAll();
    MainWindow().active = c.active;
    ApplyRunControl(Args({{0, 0x201}, {1, c.value}}));
    EXPECT_EQ(g_screensaverAllowed, 1);
    EXPECT_EQ(g_runWhileInactive.load(), c.expected) << int(c.active) << " " << c.value;
  }
}

TEST_F(SchedulerTest, RunControlScreenSize) {
  struct Case {
    uint8_t fullScreen;
    int64_t w;
    int64_t h;
    bool applied;
  };
  // Accepted sizes run from 128 x 16 to 8192 x 8192; one unit outside either bound, zero, negative
  // or 1 << 32 leaves the logical size at 640 x 480.
  const Case cases[] = {{0, 800, 600, true},        {0, 8192, 8192, true}, {0, 128, 16, true}, {0, 127, 600, false},
                        {0, 800, 15, false},        {0, 8193, 600, false}, {0, 0, 600, false}, {0, -800, 600, false},
                        {0, 1LL << 32, 600, false}, {1, 800, 600, true}};
  for (const Case& c : cases) {
    ResetAll();
    MainWindow().handle = 1;
    g_fullScreen = c.fullScreen;
    g_clientWidth = 1920;
    g_clientHeight = 1080;
    g_drawnWidth = 1440;
    g_drawnHeight = 1080;
    plat::SetCanvasSize(1, 1920, 1080);
    const uint32_t white = 0xFFFFFF;
    // Paints the canvas white first so the later check can see that the full-screen path clears it
    // to black.
    plat::StretchDIBits(1, 0, 0, 1920, 1080, 0, 0, 1, 1, plat::BlitSource{&white, 1, 1});
    plat::ClearRecorded();
    ApplyRunControl(Args({{2, c.w}, {3, c.h}}));
    const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
    EXPECT_EQ(MainWindow().logicalWidth, c.applied ? c.w : 640) << what;
    EXPECT_EQ(MainWindow().logicalHeight, c.applied ? c.h : 480) << what;
    if (c.fullScreen) {
      // The drawn size is fitted into the unchanged client area, cleared black.
      EXPECT_EQ(g_clientWidth, 1920);
      EXPECT_EQ(plat::CountRecorded("StretchDIBits"), 1u);
      for (uint32_t p : plat::CanvasPixels(1)) ASSERT_EQ(p, 0u);
    } else {
      EXPECT_EQ(g_clientWidth, c.applied ? c.w : 1920) << what;
      EXPECT_EQ(g_drawnHeight, c.applied ? c.h : 1080) << what;
      EXPECT_EQ(plat::CountRecorded("StretchDIBits"), 0u);
    }
  }
  // Only one of the two sizes given: nothing changes.
  ResetAll();
  // With only the width given the request is ignored.
  ApplyRunControl(Args({{2, 800}}));
  EXPECT_EQ(MainWindow().logicalWidth, 640);
}

TEST_F(SchedulerTest, FrameBufferFollowsTheDrawnSize) {
  // Drawn width x 4 x drawn height, one spare row and 4 spare bytes; the
  // whole block is written so that a short one shows under the sanitizers.
  const auto bytesFor = [](size_t w, size_t h) { return w * 4 * h + w * 4 + 4; };
  ASSERT_EQ(ResizeFrameBuffer(), 0);
  // For the default 640 x 480: 640 * 4 * 480 + 2560 + 4 = 1231364.
  EXPECT_EQ(g_frameBufferBytes, 1231364u);
  struct Case {
    uint8_t fullScreen;
    int64_t w, h;
    size_t bytes;
  };
  // Windowed the drawn size is the new screen; in full screen the screen
  // fitted into the client area, 1920 x 1080 here.
  const Case cases[] = {{0, 1280, 720, 3691524},
                        {0, 640, 480, 1231364},
                        {0, 8192, 16, bytesFor(8192, 16)},
                        {1, 800, 600, bytesFor(1440, 1080)}};
  for (const Case& c : cases) {
    g_fullScreen = c.fullScreen;
    g_clientWidth = c.fullScreen ? 1920 : 640;
    g_clientHeight = c.fullScreen ? 1080 : 480;
    EXPECT_EQ(ApplyRunControl(Args({{2, c.w}, {3, c.h}})), 0);
    ASSERT_EQ(g_frameBufferBytes, c.bytes) << c.w << "x" << c.h;
    std::memset(g_frameBuffer, 0x5A, g_frameBufferBytes);
  }
  EXPECT_TRUE(ErrorReports().empty());

  // Wider than a frame buffer may be: the code to report, the buffer kept.
  uint32_t* const kept = g_frameBuffer;
  g_drawnWidth = MAX_DRAWN_WIDTH + 1;
  EXPECT_EQ(ResizeFrameBuffer(), 100010);
  EXPECT_EQ(g_frameBuffer, kept);
  // The buffer and its size stay those of the last accepted full-screen case.
  EXPECT_EQ(g_frameBufferBytes, bytesFor(1440, 1080));
}

TEST_F(SchedulerTest, RunControlCommandTakesItsEvaluatedArguments) {
  // run screensaver: 1; then run screensaver: 0, clock2: 1 + 2 (out of the
  // range of its check class 0..1).
  tools::ProjectDescription project = tools::MinimalProject();
  // Check class 3 admits 0 to 1, so the second command's 1 + 2 = 3 fails the check.
  project.commands[91].arguments[5].checkClass = 3;
  tools::FlowWriter w;
  w.Label("SYSTEM_START");
  w.Add(91, {tools::Argument(0, tools::ExpressionBuilder().Int(1))});
  w.Add(91, {tools::Argument(0, tools::ExpressionBuilder().Int(0)),
             tools::Argument(5, tools::ExpressionBuilder().Int(1).Int(2).Op('+'))});
  tools::AddScript(project, 0, "script\\main.txt", w.script());
  test::ScriptHarness harness;
  ASSERT_EQ(harness.Start(project), 0);
  harness.RunFrame();
  EXPECT_EQ(g_screensaverAllowed, 1);
  // The screensaver stays allowed, so the failed check keeps the second command's 0 from being
  // applied; clock index 1 keeps running.
  EXPECT_EQ(harness.ErrorCodes(), std::vector<int32_t>{101000});
  EXPECT_EQ(g_pausableClocks[1].running, 1);
}

// --- The corner escape of development mode --------------------------------

class CornerEscapeTest : public SchedulerTest {
 protected:
  // Each stretch of 1024 instructions keeps the cursor in one corner, in the
  // order bottom-right, top-left, top-right, bottom-left; then the centre.
  static int32_t Walk() {
    // Corners on a 1920 x 1080 desktop; (-3, 1080) lies just past the bottom-left edge, and the
    // last entry is the centre.
    static const int32_t corners[][2] = {{1911, 1071}, {8, 8}, {1911, 0}, {-3, 1080}, {960, 540}};
    // k is the 1024-call stretch, capped at 4 so calls from 4096 on stay in the centre.
    const int64_t k = g_calls++ / 1024;
    plat::SetCursorPos(corners[k < 4 ? k : 4][0], corners[k < 4 ? k : 4][1]);
    g_currentTask->nextInstruction = 0;
    // Returns 0 until 6000 calls, so the whole walk runs as one task in a single pass.
    return g_calls >= 6000 ? 1 : 0;
  }
  void SetUp() override {
    SchedulerTest::SetUp();
    MakeTaskRoot();
    AddTask("t", 1, Script({Walk}));
  }
};

TEST_F(CornerEscapeTest, FourCornersAskOnceAndYesEndsTheProgram) {
  g_projectConfig.developmentMode = 1;
  RunFrame();
  EXPECT_EQ(plat::CountRecorded("MessageBox"), 1u);
  EXPECT_EQ(g_quitRequested.load(), 1);
  // The escape fires right after the fourth stretch, at 4096 calls; the default answer ends the
  // program and the corner bits are cleared.
  EXPECT_EQ(g_calls, 4096);
  EXPECT_EQ(g_debugStepCount, 4096);
  EXPECT_EQ(g_debugCorners, 0);
}

TEST_F(CornerEscapeTest, NoLetsTheTaskGoOn) {
  g_projectConfig.developmentMode = 1;
  plat::ScriptMessageBoxAnswer(plat::IDNO);
  RunFrame();
  EXPECT_EQ(plat::CountRecorded("MessageBox"), 1u);
  EXPECT_EQ(g_quitRequested.load(), 0);
  // After a no the corners are cleared and the walk goes on to its 6000th call.
  EXPECT_EQ(g_calls, 6000);
  EXPECT_EQ(g_debugCorners, 0);
}

TEST_F(CornerEscapeTest, OutsideDevelopmentModeNothingIsChecked) {
  RunFrame();
  EXPECT_EQ(plat::CountRecorded("MessageBox"), 0u);
  EXPECT_EQ(g_calls, 6000);
  // Outside development mode the step counter stays at 0.
  EXPECT_EQ(g_debugStepCount, 0);
}

TEST_F(CornerEscapeTest, ThreeCornersAreNotEnough) {
  g_projectConfig.developmentMode = 1;
  g_desktopWidth = 4000;  // the right-hand corners are now far away
  RunFrame();
  EXPECT_EQ(plat::CountRecorded("MessageBox"), 0u);
  // On a 4000-wide desktop x 1911 is not near the right edge, so only two corner bits are set and
  // no box appears.
  EXPECT_EQ(g_debugCorners, 1 | 2);
}

}  // namespace
}  // namespace vt
