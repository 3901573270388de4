// The frames and their pacing on the headless clock, the order of a frame,
// the quit request, the main loop and the script thread, and the shutdown.
#include "shell/main_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/errors.h"
#include "common/frame_state.h"
#include "common/globals.h"
#include "common/input_state.h"
#include "common/program_paths.h"
#include "common/screen_state.h"
#include "common/window_record.h"
#include "data/project_config.h"
#include "desktop/windows.h"
#include "images/image_loader.h"
#include "layers/compositor.h"
#include "layers/layer_record.h"
#include "media/sound_thread.h"
#include "pixels/worker_pool.h"
#include "platform/core/backend.h"
#include "platform/core/clock.h"
#include "platform/core/record.h"
#include "platform/core/threads.h"
#include "platform/desktop/messages.h"
#include "platform/desktop/windows.h"
#include "platform/input/input.h"
#include "platform/system/process.h"
#include "platform/text/fonts.h"
#include "render/presentation.h"
#include "save/memory_slots.h"
#include "script/object_tree.h"
#include "script/script_runtime.h"
#include "shell/settings_files.h"
#include "shell/shutdown.h"
#include "shell/startup.h"
#include "shell/tree_roots.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/harness.h"
#include "text/text_style.h"
#include "tools/script_writer.h"

namespace vt {
namespace {

// Frame start times (after each pacing step) of n frames that take workMs
// of virtual time each, from a fresh reference.
std::vector<uint32_t> PacedFrameTimes(int n, uint32_t workMs = 0) {
  ResetFrameReference();
  std::vector<uint32_t> times;
  for (int i = 0; i < n; ++i) {
    plat::AdvanceVirtualTime(workMs);
    PaceFrame();
    times.push_back(plat::TimeGetTime());
  }
  return times;
}

std::vector<uint32_t> Periods(uint32_t start, const std::vector<uint32_t>& times) {
  std::vector<uint32_t> periods;
  for (uint32_t t : times) {
    periods.push_back(t - start);
    start = t;
  }
  return periods;
}

std::vector<std::string> Recorded(const std::string& what) {
  std::vector<std::string> details;
  for (const plat::RecordedCall& c : plat::RecordedCalls())
    if (c.what == what) details.push_back(c.detail);
  return details;
}

class FramePacingTest : public test::ShellTest {};

TEST_F(FramePacingTest, SixtyFramesASecondCarryTheFraction) {
  // Start just below the wrap of the 32-bit millisecond count.
  const uint32_t start = 0xFFFFFF00u;
  plat::SetVirtualTime(start);
  const std::vector<uint32_t> times = PacedFrameTimes(120);
  const std::vector<uint32_t> periods = Periods(start, times);
  EXPECT_EQ(std::vector<uint32_t>(periods.begin(), periods.begin() + 9),
            (std::vector<uint32_t>{16, 17, 16, 17, 17, 16, 17, 17, 16}));
  EXPECT_EQ(times[59] - start, 999u);
  EXPECT_EQ(times[119] - times[59], 1000u);
}

TEST_F(FramePacingTest, CarriedFractionIsTheLowSixteenBits) {
  ResetFrameReference();
  std::vector<uint32_t> fractions;
  for (int i = 0; i < 3; ++i) {
    PaceFrame();
    fractions.push_back(g_framePacer.periodFixedMs & 0xFFFF);
  }
  EXPECT_EQ(fractions, (std::vector<uint32_t>{43690, 21844, 65534}));
}

TEST_F(FramePacingTest, ThirtyFramesASecond) {
  SetFrameRate(30);
  const uint32_t start = plat::TimeGetTime();
  const std::vector<uint32_t> times = PacedFrameTimes(300);
  for (uint32_t p : Periods(start, times)) EXPECT_TRUE(p == 33 || p == 34) << p;
  EXPECT_EQ(times[29] - start, 999u);
  EXPECT_EQ(times[299] - start, 9999u);
}

TEST_F(FramePacingTest, LateFramesSkipOnlyBetweenThreePeriodsAndTheLimit) {
  struct Case {
    uint32_t late;
    int32_t skipping;
    uint8_t skip;
    uint32_t referenceAfterNow;  // the next period is measured from now + this
  };
  // The period of the first frame at 60 frames a second is 16 ms.
  const Case cases[] = {
      {0, 1, 0, 0}, {47, 1, 0, 47}, {48, 1, 1, 48}, {249, 1, 1, 249}, {250, 1, 0, 0}, {300, 1, 0, 0}, {100, 0, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.late);
    g_framePacer.periodFixedMs = 0;
    g_framePacer.frameSkipping = c.skipping;
    plat::SetVirtualTime(100000);
    g_framePacer.referenceMs = 100000 - 16 - c.late;
    EXPECT_EQ(PaceFrame(), c.skip);
    EXPECT_EQ(plat::TimeGetTime(), 100000u);  // a late frame does not sleep
    EXPECT_EQ(g_framePacer.referenceMs, 100000 + c.referenceAfterNow);
    EXPECT_EQ(g_framePacer.frameTimeMs, 100000 + c.referenceAfterNow);
  }
}

TEST_F(FramePacingTest, FrameReferenceResetAfterALongLoad) {
  PacedFrameTimes(10);
  // A load of 100 ms inside the frame: the next frame is 84 ms late and
  // skips, unless the loader reset the reference.
  plat::AdvanceVirtualTime(100);
  const uint32_t pacer = g_framePacer.periodFixedMs;
  const uint32_t reference = g_framePacer.referenceMs;
  EXPECT_EQ(PaceFrame(), 1);

  g_framePacer.periodFixedMs = pacer;
  g_framePacer.referenceMs = reference;
  ResetFrameReference();
  const uint32_t before = plat::TimeGetTime();
  EXPECT_EQ(PaceFrame(), 0);
  const uint32_t slept = plat::TimeGetTime() - before;
  EXPECT_TRUE(slept == 16 || slept == 17) << slept;
}

TEST_F(FramePacingTest, RatesOutsideOneToAThousandAreHeldThere) {
  struct Case {
    int32_t asked;
    int32_t stored;
  };
  for (const Case& c : {Case{0, 1}, Case{-5, 1}, Case{1, 1}, Case{1000, 1000}, Case{5000, 1000}}) {
    SetFrameRate(c.asked);
    EXPECT_EQ(g_framePacer.framesPerSecond, c.stored) << c.asked;
  }
  // A rate stored around SetFrameRate still paces: 0 counts as 1.
  g_framePacer.framesPerSecond = 0;
  const uint32_t start = plat::TimeGetTime();
  const std::vector<uint32_t> times = PacedFrameTimes(1);
  EXPECT_EQ(times[0] - start, 1000u);
}

TEST_F(FramePacingTest, FastestRateStillPresentsFrames) {
  // At the fastest rate every period is 1 ms; frames that take 5 ms are late
  // by 4, yet the frame after a skipped one is measured from its end and
  // presents.
  SetFrameRate(100000);
  const uint32_t start = plat::TimeGetTime();
  ResetFrameReference();
  int presented = 0;
  for (int i = 0; i < 100; ++i) {
    plat::AdvanceVirtualTime(5);
    if (PaceFrame() == 0) ++presented;
  }
  EXPECT_GE(presented, 50);
  // With no work the frames run 1 ms apart.
  const uint32_t before = plat::TimeGetTime();
  const std::vector<uint32_t> times = PacedFrameTimes(10);
  EXPECT_EQ(times[9] - before, 10u);
  (void)start;
}

class FrameTest : public test::ShellTest {
 protected:
  void SetUp() override {
    test::ShellTest::SetUp();
    MainWindow().visible = 1;
    MainWindow().handle = plat::CreateWindow(plat::WindowCreateParams{});
    plat::ClearRecorded();
  }

  // The names of the frame steps and the platform calls a frame made, in
  // order.
  static std::vector<std::string> Steps() {
    std::vector<std::string> steps;
    for (const plat::RecordedCall& c : plat::RecordedCalls()) {
      if (c.what == "ShowWindow" || c.what == "PostMessage" || c.what == "RedrawDesktop") steps.push_back(c.what);
    }
    return steps;
  }
};

TEST_F(FrameTest, FirstFrameRunsEveryStepInOrderAndShowsTheWindow) {
  g_desktopRedrawCountdown.store(1);
  EXPECT_EQ(RunFrame(), 0);
  // The input, the compositor and the presenter are no stand-ins: only the
  // stand-ins' steps and the platform calls are seen.
  const std::vector<std::string> expected = {"RedrawDesktop", "ShowWindow"};
  EXPECT_EQ(Steps(), expected);
  EXPECT_EQ(g_frameCounter, 1u);
  EXPECT_EQ(g_passStamp, 1u);
  EXPECT_EQ(g_desktopRedrawCountdown.load(), 0);

  // Later frames do not show the window again.
  plat::ClearRecorded();
  RunFrame();
  EXPECT_EQ(plat::CountRecorded("ShowWindow"), 0u);
}

TEST_F(FrameTest, HiddenMainWindowStaysHidden) {
  MainWindow().visible = 0;
  RunFrame();
  EXPECT_EQ(plat::CountRecorded("ShowWindow"), 0u);
  EXPECT_EQ(g_firstFrameShown, 1);
}

TEST_F(FrameTest, SkippedFrameKeepsItsDirtyRectanglesButShowsThePopup) {
  g_firstFrameShown = 1;
  g_skipThisFrame = 1;
  g_popupRequest = 2;
  g_popupX = 30;
  g_popupY = 40;
  RunFrame();
  const std::vector<std::string> expected = {"PostMessage"};
  EXPECT_EQ(Steps(), expected);
  // An empty pop-up table shows nothing: like a pop-up closed without a
  // choice, it posts command 0.
  EXPECT_EQ(Recorded("PostMessage").back(),
            "window=" + std::to_string(MainWindow().handle) + " id=" + std::to_string(plat::WM_COMMAND) + " w=0 l=0");
  EXPECT_EQ(g_popupRequest, 0);
  EXPECT_EQ(g_skipThisFrame, 0);  // this frame was on time
}

TEST_F(FrameTest, SuspendedOrQuittingFramesOnlyCount) {
  g_framesSuspended.store(1);
  EXPECT_EQ(RunFrame(), 0);
  g_framesSuspended.store(0);
  g_quitRequested.store(1);
  EXPECT_EQ(RunFrame(), 1);
  EXPECT_EQ(g_frameCounter, 2u);
  EXPECT_TRUE(Steps().empty());
}

TEST_F(FrameTest, CompositionFailureEndsTheFrame) {
  // A rule mask of another size than its layer fails the composition.
  MainWindow().logicalWidth = 64;
  MainWindow().logicalHeight = 48;
  CreateTreeRoots();
  LayerRecord* layer = AttachNewLayerRecord(CreateNode(g_layerRoot, "W0/k", 1, 0));
  LayerRecord* mask = AttachNewLayerRecord(CreateNode(g_layerRoot, "W0/m", 0, 0));
  ASSERT_EQ(SetEmptyImage(layer, nullptr), 0);
  ASSERT_EQ(SetEmptyImage(mask, nullptr), 0);
  mask->width = 0;
  std::strcpy(layer->maskName, "m");
  layer->progress = 128;
  EXPECT_EQ(RunFrame(), 1);
  EXPECT_EQ(test::ReportedCodes(), std::vector<int32_t>{ERROR_MASK_SIZE});
  EXPECT_EQ(plat::CountRecorded("ShowWindow"), 0u);
}

TEST_F(FrameTest, InputSnapshotReachesTheFrame) {
  uint8_t keys[256] = {};
  keys[13] = 0x80;
  plat::ScriptKeyboardState(keys);
  // The drawn picture: 1280 x 960 for a 640 x 480 screen, 240 pixels in.
  g_drawnWidth = 1280;
  g_drawnHeight = 960;
  g_drawnOffsetX = 240;
  plat::ScriptClientOrigin(MainWindow().handle, 100, 50);
  plat::SetCursorPos(100 + 240 + 200, 50 + 100);
  SnapshotInput();
  RunFrame();
  EXPECT_EQ(g_activeWindow, 0);
  EXPECT_EQ(g_keyStateTable.down[13], 0x80);
  EXPECT_EQ(MainWindow().cursorX, 100);
  EXPECT_EQ(MainWindow().cursorY, 50);
  EXPECT_EQ(MainWindow().cursorOutside, 0);
  EXPECT_EQ(g_windows[1].cursorOutside, 1);  // no window

  // Left of the picture but within the margin of 120 script pixels.
  plat::SetCursorPos(100 + 240 - 200, 50);
  SnapshotInput();
  RunFrame();
  EXPECT_EQ(MainWindow().cursorX, -100);
  EXPECT_EQ(MainWindow().cursorOutside, 1);
  EXPECT_EQ(MainWindow().cursorFarOutside, 0);

  // No active window: every key up, the keyboard cleared.
  MainWindow().active = 0;
  SnapshotInput();
  RunFrame();
  EXPECT_EQ(g_activeWindow, -1);
  EXPECT_EQ(g_keyStateTable.down[13], 0);
  EXPECT_EQ(plat::CountRecorded("ClearKeyboardState"), 1u);
}

TEST_F(FrameTest, EndRequestIsNotTakenBackByALaterReport) {
  // The reporter's rule holds without an end request...
  ReportError(100010, 1);
  ReportError(100010, 0);
  EXPECT_EQ(g_quitRequested.load(), 0);
  // ...but a report with quit flag 0 does not undo the end.
  RequestProgramEnd();
  ReportError(100010, 0);
  EXPECT_EQ(g_quitRequested.load(), 1);
  EXPECT_EQ(RunFrame(), 1);
}

TEST_F(FrameTest, QuitRequestClosesTheMainWindowAndEndsTheLoop) {
  plat::SetWindowProc(MainWindow().handle, EngineWindowProc);
  g_windowSlots[0] = 1;
  RequestQuit();
  RequestQuit();  // asked twice, closed once
  EXPECT_EQ(MainWindow().closeMode, CLOSE_QUIT);
  EXPECT_EQ(Recorded("PostMessage").size(), 1u);
  EXPECT_EQ(RunMainLoop(), 0);
  EXPECT_EQ(g_running.load(), 0);
  EXPECT_FALSE(plat::IsWindow(MainWindow().handle));
  EXPECT_EQ(g_windowSlots[0], -1);
}

// A running game in process: the main task runs the tick handler once per
// frame; it ends the program at frame TICKS_TO_END.
constexpr uint8_t TICK_SLOT = 17;
constexpr int TICKS_TO_END = 30;
std::atomic<int> g_ticks{0};
std::atomic<bool> g_tickSawMainThread{false};

int32_t TickHandler() {
  if (plat::IsMainThread()) g_tickSawMainThread = true;
  g_currentTask->nextInstruction = g_currentInstruction;  // again next frame
  if (++g_ticks == TICKS_TO_END) RequestProgramEnd();
  return 1;
}

class RunningGameTest : public test::ShellTest {
 protected:
  void SetUp() override {
    test::ShellTest::SetUp();
    g_ticks = 0;
    g_tickSawMainThread = false;
    tools::ProjectDescription project = tools::MinimalProject();
    tools::ScriptWriter script;
    script.Label("SYSTEM_START");
    script.Add(TICK_SLOT);
    tools::AddScript(project, 0, "script\\main.txt", script);
    ASSERT_EQ(harness_.Start(project), 0);
    test::InstallTestHandler(TICK_SLOT, TickHandler);
    MainWindow().visible = 1;
    MainWindow().handle = plat::CreateWindow(plat::WindowCreateParams{});
    plat::SetWindowProc(MainWindow().handle, EngineWindowProc);
    g_windowSlots[0] = 1;
    plat::ClearRecorded();
  }

  test::ScriptHarness harness_;
};

TEST_F(RunningGameTest, FramesRunAtTheirRateUntilTheEnd) {
  plat::SetVirtualTime(0);
  EXPECT_EQ(RunMainLoop(), 0);
  EXPECT_EQ(g_ticks.load(), TICKS_TO_END);
  // 30 frames at 60 a second: the 30th frame ends the program before its
  // pacing step, so 29 periods were slept (each 16 or 17 ms).
  EXPECT_GE(plat::TimeGetTime(), 29u * 16);
  EXPECT_LE(plat::TimeGetTime(), 29u * 17 + 2);
  EXPECT_FALSE(plat::IsWindow(MainWindow().handle));
  ShutDownEngine();
  EXPECT_TRUE(g_tickSawMainThread.load());
}

TEST_F(RunningGameTest, ThreadedFramesRunOnTheScriptThread) {
  g_projectConfig.framesOnOwnThread = 1;
  StartScriptThread();
  EXPECT_NE(g_scriptThreadState.load(), SCRIPT_THREAD_NOT_STARTED);
  EXPECT_EQ(RunMainLoop(), 0);
  ShutDownEngine();
  EXPECT_EQ(g_scriptThreadState.load(), SCRIPT_THREAD_FINISHED);
  EXPECT_EQ(g_ticks.load(), TICKS_TO_END);
  EXPECT_FALSE(g_tickSawMainThread.load());
  // The first frame showed the window through the main thread.
  const std::vector<std::string> shows = Recorded("ShowWindow");
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_NE(shows[0].find("main-thread"), std::string::npos) << shows[0];
}

TEST_F(RunningGameTest, WindowClosedFromOutsideEndsTheThreadedGame) {
  g_projectConfig.framesOnOwnThread = 1;
  StartScriptThread();
  // Another program closes the window before the game ends by itself.
  plat::PostMessage(MainWindow().handle, plat::WM_CLOSE, 0, 0);
  EXPECT_EQ(RunMainLoop(), 0);
  ShutDownEngine();
  EXPECT_EQ(g_scriptThreadState.load(), SCRIPT_THREAD_FINISHED);
  EXPECT_LT(g_ticks.load(), TICKS_TO_END + 1);
}

// The WM_CLOSE messages posted to the main window.
size_t ClosesPosted() {
  size_t n = 0;
  const std::string close = "id=" + std::to_string(plat::WM_CLOSE) + " ";
  for (const std::string& d : Recorded("PostMessage"))
    if (d.find(close) != std::string::npos) ++n;
  return n;
}

// No way into the loop waits for a message that nobody sends: a quit flag
// that no frame turned into the window's close is turned into it by the
// loop, and a report with quit flag 0 still takes a pending flag back.
TEST_F(RunningGameTest, QuitFlagLeftByStartUpEndsTheLoopWithoutAFrame) {
  ReportError(100010, 1);  // a start-up step that reports and goes on
  EXPECT_EQ(RunMainLoop(), 0);
  EXPECT_EQ(g_ticks.load(), 0);
  EXPECT_EQ(g_frameCounter, 0u);
  EXPECT_EQ(MainWindow().closeMode, CLOSE_QUIT);
  EXPECT_FALSE(plat::IsWindow(MainWindow().handle));
  EXPECT_EQ(ClosesPosted(), 1u);
  EXPECT_EQ(plat::CountRecorded("ShowWindow"), 0u);
  ShutDownEngine();
}

TEST_F(RunningGameTest, ReportWithQuitFlagZeroBeforeTheLoopLetsTheGameRun) {
  ReportError(100010, 1);
  ReportError(100010, 0);
  EXPECT_EQ(RunMainLoop(), 0);
  EXPECT_EQ(g_ticks.load(), TICKS_TO_END);
  ShutDownEngine();
}

TEST_F(RunningGameTest, QuitFlagSetBetweenFramesEndsTheLoop) {
  // Another thread's report lands while the pacer sleeps.
  int sleeps = 0;
  plat::SetSleepHook([&](uint32_t) {
    if (++sleeps == 5) g_quitRequested.store(1);
  });
  EXPECT_EQ(RunMainLoop(), 0);
  EXPECT_LT(g_ticks.load(), TICKS_TO_END);
  EXPECT_FALSE(plat::IsWindow(MainWindow().handle));
  EXPECT_EQ(ClosesPosted(), 1u);
  ShutDownEngine();
}

TEST_F(RunningGameTest, QuitFlagLeftByStartUpEndsTheThreadedGame) {
  ReportError(100010, 1);
  g_projectConfig.framesOnOwnThread = 1;
  StartScriptThread();
  EXPECT_EQ(RunMainLoop(), 0);
  ShutDownEngine();
  EXPECT_EQ(g_scriptThreadState.load(), SCRIPT_THREAD_FINISHED);
  EXPECT_EQ(g_ticks.load(), 0);
  EXPECT_EQ(ClosesPosted(), 1u);
}

TEST_F(RunningGameTest, WithoutAMainWindowTheLoopStillEnds) {
  // A window that was never made (or is gone) leaves nothing to close.
  plat::DestroyWindow(MainWindow().handle);
  MainWindow().handle = 0;
  ReportError(100010, 1);
  EXPECT_EQ(RunMainLoop(), 0);
  EXPECT_EQ(g_running.load(), 0);
  ShutDownEngine();
}

// A handler that blocks until the test lets it go, as a script command
// waiting for a service whose thread has already stopped.
std::atomic<bool> g_blocked{false};
std::atomic<bool> g_release{false};
int32_t BlockingHandler() {
  g_blocked = true;
  while (!g_release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
}

TEST_F(RunningGameTest, ShutdownGoesOnWhenTheScriptThreadHangs) {
  g_blocked = false;
  g_release = false;
  test::InstallTestHandler(TICK_SLOT, BlockingHandler);
  g_projectConfig.framesOnOwnThread = 1;
  StartScriptThread();
  while (!g_blocked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  g_shutdownWaitLimitMs = 100;
  ShutDownEngine();                                      // waits its limit, then goes on
  EXPECT_EQ(Recorded("DestroyFlashWindow").size(), 1u);  // the last step ran
  g_release = true;
  for (int i = 0; i < 2000 && g_scriptThreadState.load() != SCRIPT_THREAD_FINISHED; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(g_scriptThreadState.load(), SCRIPT_THREAD_FINISHED);
}

TEST_F(RunningGameTest, AScriptThreadThatCannotStartLeavesTheFramesToTheMainLoop) {
  g_projectConfig.framesOnOwnThread = 1;
  plat::ScriptThreadStartFailure(1);
  StartScriptThread();
  EXPECT_EQ(g_scriptThreadState.load(), SCRIPT_THREAD_NOT_STARTED);
  EXPECT_TRUE(FinishScriptThread(true)) << "no thread to wait for";
  // The main loop runs the frames itself, up to the script's end.
  EXPECT_EQ(RunMainLoop(), 0);
  ShutDownEngine();
  EXPECT_EQ(g_ticks.load(), TICKS_TO_END);
  EXPECT_TRUE(g_tickSawMainThread.load());
}

// The pause gate of an inactive window on the script thread: window
// procedures belong to the main thread, so the gate leaves the queue alone
// and only waits, ending on the quit request or once the main loop has read
// WM_QUIT.
constexpr plat::WindowHandle GATE_WINDOW = 7;
std::atomic<int> g_gateDispatches{0};
std::atomic<bool> g_gateDispatchedOffMain{false};

int64_t GateWindowProc(plat::WindowHandle, uint32_t, uint64_t, int64_t) {
  ++g_gateDispatches;
  if (!plat::IsMainThread()) g_gateDispatchedOffMain = true;
  return 0;
}

class ScriptThreadGateTest : public test::ShellTest {
 protected:
  void SetUp() override {
    test::ShellTest::SetUp();
    g_gateDispatches = 0;
    g_gateDispatchedOffMain = false;
    plat::MarkMainThread();
    plat::SetWindowProc(GATE_WINDOW, GateWindowProc);
    g_runWhileInactive.store(0);
    MainWindow().active = 0;
    UpdateInactivePause();
    ASSERT_EQ(g_enginePaused.load(), 1);
    ASSERT_EQ(g_quitRequested.load(), 0);
    plat::PostMessage(GATE_WINDOW, plat::WM_USER + 1, 0, 0);
  }

  // Runs the gate on a thread of its own, as the frames of the script
  // thread do, while main runs on this thread; the gate's result.
  static int32_t GateOnScriptThread(const std::function<void()>& main = {}) {
    std::atomic<int32_t> result{-1};
    std::thread script([&] { result = PauseGate(); });
    if (main) main();
    script.join();
    return result;
  }
};

TEST_F(ScriptThreadGateTest, LeavesMessagesToTheMainThreadAndEndsOnTheQuitRequest) {
  std::atomic<int> sleeps{0};
  plat::SetSleepHook([&](uint32_t) {
    if (++sleeps == 5) g_quitRequested.store(1);
  });
  EXPECT_EQ(GateOnScriptThread(), 1);
  EXPECT_EQ(sleeps.load(), 5);  // it slept between its checks
  EXPECT_EQ(g_gateDispatches.load(), 0);
  EXPECT_EQ(g_running.load(), 1);
  // The message still waits for the main thread.
  plat::Message m;
  ASSERT_TRUE(plat::PeekMessage(&m, true));
  EXPECT_EQ(m.window, GATE_WINDOW);
  EXPECT_EQ(m.id, plat::WM_USER + 1);
  EXPECT_FALSE(plat::PeekMessage(&m, false));
}

TEST_F(ScriptThreadGateTest, EndsWhenTheMainLoopReadsTheQuitMessage) {
  // Threaded mode: the main loop only pumps. The quit message comes after
  // the gate has waited a little.
  g_scriptThreadState.store(SCRIPT_THREAD_RUNNING);
  std::atomic<int> scriptSleeps{0};
  plat::SetSleepHook([&](uint32_t) {
    if (!plat::IsMainThread() && ++scriptSleeps == 3) plat::PostQuitMessage(0);
  });
  EXPECT_EQ(GateOnScriptThread([] { EXPECT_EQ(RunMainLoop(), 0); }), 1);
  // It went on waiting until the main loop had read the message.
  EXPECT_GE(scriptSleeps.load(), 3);
  EXPECT_EQ(g_running.load(), 0);
  // The main loop dispatched the message, on the main thread.
  EXPECT_EQ(g_gateDispatches.load(), 1);
  EXPECT_FALSE(g_gateDispatchedOffMain.load());
}

class ShutdownTest : public test::ShellTest {};

TEST_F(ShutdownTest, ReleasesInOrderOnce) {
  g_fullScreen = 1;
  g_maximized = 1;
  g_gpuPresent = 1;
  g_timerPeriod = 1;
  ASSERT_TRUE(ReserveDnoBuffer(DnoBufferOf(5), 8));
  DnoBufferOf(5).size = 8;
  ASSERT_EQ(RestartWorkerThreads(2), 0);
  g_glyphCells[3].bits = plat::CreateMonoCell(64);  // a glyph cell in use
  plat::ClearRecorded();
  ShutDownEngine();
  ShutDownEngine();  // runs once
  EXPECT_EQ(RunningWorkerCount(), 0) << "the workers are joined";
  std::vector<std::string> steps;
  for (const plat::RecordedCall& c : plat::RecordedCalls()) {
    if (c.what == "TimeEndPeriod") steps.push_back("TimeEndPeriod " + c.detail);
    if (c.what == "ReleaseRenderTargets" || c.what == "ReleaseDirect3D") steps.push_back(c.what);
    // The movie and Flash releases record under their own names.
    for (const char* release : {"ReleaseMovieGraph", "CloseMciMovie", "ReleaseFlashControl", "DestroyFlashWindow"})
      if (c.what == release) steps.push_back(c.what);
    if (c.what == "LeaveWindowFullScreen") steps.push_back(c.what);
  }
  const std::vector<std::string> expected = {
      "ReleaseRenderTargets",  "ReleaseDirect3D", "ReleaseMovieGraph",   "CloseMciMovie",
      "LeaveWindowFullScreen", "TimeEndPeriod 1", "ReleaseFlashControl", "DestroyFlashWindow",
  };
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(g_glyphCells[3].bits, nullptr);  // the glyph cells are freed
  // The save buffers are emptied.
  EXPECT_EQ(DnoBufferOf(5).size, 0u);
  EXPECT_EQ(DnoBufferOf(5).data, nullptr);
  EXPECT_EQ(g_quitRequested.load(), 1);
  EXPECT_EQ(g_fullScreen, 0);
  EXPECT_EQ(g_maximized, 0);
  EXPECT_EQ(g_timerPeriod, 0u);
}

TEST_F(ShutdownTest, EarlyEndSkipsWhatWasNeverStarted) {
  plat::ClearRecorded();
  const uint32_t before = plat::TimeGetTime();
  ShutDownEngine();
  EXPECT_EQ(plat::TimeGetTime(), before);  // no thread to wait for
  EXPECT_EQ(plat::CountRecorded("TimeEndPeriod"), 0u);
  size_t steps = 0;
  for (const char* release : {"ReleaseMovieGraph", "CloseMciMovie", "ReleaseFlashControl", "DestroyFlashWindow"})
    steps += plat::CountRecorded(release);
  EXPECT_EQ(steps, 4u);                                         // no Direct3D
  EXPECT_EQ(plat::CountRecorded("LeaveWindowFullScreen"), 0u);  // no full screen
}

TEST_F(ShutdownTest, WaitsForTheSoundThreadToFinish) {
  g_soundThreadState.store(0);
  std::thread sound([] {
    while (g_quitRequested.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_soundThreadState.store(1);
  });
  ShutDownEngine();
  EXPECT_EQ(g_soundThreadState.load(), 1);
  sound.join();
}

TEST_F(ShutdownTest, RelaunchStartsTheProgramAsOnePath) {
  struct Case {
    std::string gameFolderOption;
    std::string expected;
  };
  std::strcpy(g_programPath, "z:\\home\\user\\my game\\vantir");
  std::strcpy(g_programFolder, "z:\\home\\user\\my game\\");
  plat::ScriptExecutableHostPath("/opt/vantir dir/vantir");
  const Case cases[] = {
      {"", "program=z:\\home\\user\\my game\\vantir arguments="},
      {"/home/user/my game", "program=Z:\\opt\\vantir dir\\vantir arguments=--game z:\\home\\user\\my game\\"},
  };
  for (const Case& c : cases) {
    plat::ClearRecorded();
    g_gameFolderOption = c.gameFolderOption;
    LaunchProcess(g_programPath);
    const std::vector<std::string> launches = Recorded("LaunchProgram");
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0], c.expected);
  }
}

}  // namespace
}  // namespace vt
