// Input through the frames: the headless keyboard, cursor and pads are
// snapshot on the main thread and polled by the frame into key states and
// counters; the cursor auto-hide, the minimised windows, the caption drag
// and the input command.
#include "desktop/input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/frame_state.h"
#include "common/input_state.h"
#include "common/screen_state.h"
#include "common/window_record.h"
#include "desktop/cursor.h"
#include "desktop/window_notices.h"
#include "desktop/windows.h"
#include "platform/core/clock.h"
#include "platform/core/record.h"
#include "platform/desktop/messages.h"
#include "platform/desktop/windows.h"
#include "platform/input/input.h"
#include "shell/main_loop.h"
#include "shell/startup.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/harness.h"
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"
#include "tools/platform_command_writer.h"

namespace vt {
namespace {

// Each pad spans 36 key indices from here: up, down, left and right at +0 to +3, then one index
// per button bit at +4 to +35. Pad 1 therefore starts at JOY0 + 36, and its bit 31 lands on JOY0 +
// 36 + 4 + 31.
constexpr int JOY0 = JOYSTICK_FIRST_KEY;  // joystick 0: up, down, left, right, buttons
// Key index 0 is held while any polled key is held, and its press count goes up with theirs.
constexpr int ANY = 0;

class InputPollTest : public test::ShellTest {
 protected:
  // Gives window 0 a visible headless window, sets the drawn size to its logical size and switches
  // joystick reading on, so each case starts with all input sources live.
  void SetUp() override {
    test::ShellTest::SetUp();
    MainWindow().visible = 1;
    MainWindow().handle = plat::CreateWindow(plat::WindowCreateParams{});
    ResetWindowRecord(&MainWindow(), "");
    g_drawnWidth = MainWindow().logicalWidth;
    g_drawnHeight = MainWindow().logicalHeight;
    g_joystickAvailable = InitJoysticks();
    g_joystickPolling.store(1);
  }

  // One frame as the main loop runs it: the snapshot, then the frame.
  static void Frame() {
    // The snapshot must come first: the frame reads only what the last snapshot saw. Scripted
    // input that changes and changes back between two snapshots is lost.
    SnapshotInput();
    RunFrame();
  }
};

// The client position of window 0 (its client area starts at the screen's
// origin here).
void CursorAt(int32_t x, int32_t y) { plat::SetCursorPos(x, y); }

// One frame of a case: the scripted input before it, then the counters expected once it has run.
struct Step {
  std::function<void()> input;
  std::vector<std::pair<int, int64_t>> counters;  // key index, counter after the frame
};

// A counter reads 1, 2, … while the key is held and -1, -2, … after release. A key that is never
// polled stays at 0. For example, Return goes 1, 2 across two held frames, then -1, -2 once
// released.
TEST_F(InputPollTest, KeyStatesFrameByFrame) {
  const auto key = [](int vk, bool down) { return [=] { plat::ScriptKey(static_cast<uint8_t>(vk), down); }; };
  const auto nothing = [] {};
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"a press counts up from 1, a release down from -1",
       {{key(13, true), {{13, 1}}}, {nothing, {{13, 2}}}, {key(13, false), {{13, -1}}}, {nothing, {{13, -2}}}}},
      {"a key never pressed counts down from the first frame", {{nothing, {{65, -1}}}, {nothing, {{65, -2}}}}},
      {"a press and release between two snapshots is never seen",
       {{[] {
           // Both events happen before one snapshot, so the frame sees Return up, and key 0 is
           // counted as released too.
           plat::ScriptKey(13, true);
           plat::ScriptKey(13, false);
         },
         {{13, -1}, {ANY, -1}}}}},
      {"two polled keys held, one released: key 0 stays held",
       {{[] {
           // With B still held after A is let go, key 0 goes on to 2. It drops to -1 only when B
           // is released as well.
           plat::ScriptKey('A', true);
           plat::ScriptKey('B', true);
         },
         {{ANY, 1}}},
        {key('A', false), {{ANY, 2}, {'A', -1}, {'B', 2}}},
        {key('B', false), {{ANY, -1}}}}},
      {"a key outside the polled list does not advance", {{key(0x5B, true), {{0x5B, 0}, {ANY, -1}}}}},
      {"a wheel turn up is a one-frame press of key 5",
       {{[] { g_wheelDelta.store(120); }, {{5, 1}, {6, -1}}}, {nothing, {{5, -1}}}}},
      {"a wheel turn down presses key 6", {{[] { g_wheelDelta.store(-120); }, {{6, 1}, {5, -1}}}}},
      {"a mouse move holds key 7 for its frame", {{[] { g_mouseMoved.store(0x80); }, {{7, 1}}}, {nothing, {{7, -1}}}}},
      {"a button pressed far outside never registers; held from inside it stays held",
       {{[] {
           // The press starts left of the client area and is ignored. Moving inside while still
           // held registers it. Moving back outside keeps counting, since the button is already
           // held.
           CursorAt(-50, 10);
           plat::ScriptKey(plat::VK_LBUTTON, true);
         },
         {{1, -1}}},
        {[] { CursorAt(10, 10); }, {{1, 1}}},
        {[] { CursorAt(-50, 10); }, {{1, 2}}},
        {key(plat::VK_LBUTTON, false), {{1, -1}}}}},
      {"a wheel turn far outside does not register",
       {{[] {
           // The point lies beyond the window, so the wheel turn leaves key 5 released.
           CursorAt(700, 500);
           g_wheelDelta.store(120);
         },
         {{5, -1}}}}},
      {"mouse input off keeps the mouse keys' counters",
       {{key(plat::VK_RBUTTON, true), {{2, 1}}},
        {[] { g_mouseInput = 0; }, {{2, 1}, {4, -1}}},
        {key(plat::VK_RBUTTON, false), {{2, 1}}},
        {[] { g_mouseInput = 1; }, {{2, -1}, {4, -2}}}}},
      {"keyboard polling off keeps the keys' counters",
       {{key(13, true), {{13, 1}}}, {[] { g_keyPolling = 0; }, {{13, 1}, {ANY, 1}}}}},
      {"a stick a step left of the centre is left, the centre nothing, a step right is right",
       {{[] { plat::ScriptJoystick(0, true, -1, 0, 0); }, {{JOY0 + 2, 1}, {JOY0 + 3, -1}, {JOY0, -1}, {JOY0 + 1, -1}}},
        {[] { plat::ScriptJoystick(0, true, 0, 0, 0); }, {{JOY0 + 2, -1}, {JOY0 + 3, -2}}},
        {[] { plat::ScriptJoystick(0, true, 1, 0, 0); }, {{JOY0 + 3, 1}}}}},
      {"pad buttons are bits, y up and down",
       {{[] { plat::ScriptJoystick(1, true, 0, -32768, 0x80000001u); },
         {{JOY0 + 36, 1}, {JOY0 + 36 + 4, 1}, {JOY0 + 36 + 4 + 31, 1}, {JOY0 + 36 + 5, -1}}},
        {[] { plat::ScriptJoystick(1, true, 0, 32767, 0); }, {{JOY0 + 36 + 1, 1}, {JOY0 + 36, -1}}}}},
      {"an unplugged pad lets go of what it held",
       {{[] { plat::ScriptJoystick(0, true, 0, -32768, 1); }, {{JOY0, 1}, {JOY0 + 4, 1}}},
        {[] { plat::ScriptJoystick(0, false, 0, 0, 0); }, {{JOY0, -1}, {JOY0 + 4, -1}}}}},
      {"joysticks are read only while switched on",
       {{[] {
           // Reading is off before the pad shows input, so its up key keeps the 0 left by the
           // reset. A polled, released key would read -1 instead.
           g_joystickPolling.store(0);
           plat::ScriptJoystick(0, true, 0, -32768, 1);
         },
         {{JOY0, 0}}}}},
  };
  // Earlier cases switch sources off and leave keys or pads held, so each case clears the key
  // table and the scripted input and switches every source back on.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetKeyStates();
    plat::ResetInput();
    g_mouseInput = 1;
    g_keyPolling = 1;
    g_joystickPolling.store(1);
    int frame = 0;
    for (const Step& step : c.steps) {
      ++frame;
      step.input();
      Frame();
      // In the mouse-off case, key 4 sits at -1 through the two frames with mouse input off. It
      // reaches -2 only on the frame after mouse input is back on.
      for (const auto& [index, counter] : step.counters)
        EXPECT_EQ(g_keyStateTable.counter[index], counter) << "frame " << frame << ", key " << index;
    }
  }
}

// Three press-and-release pairs, each over two frames, give three presses for the space key and
// three for key 0. The counter at KEY_NONE is never moved.
TEST_F(InputPollTest, PressesAreCounted) {
  for (int i = 0; i < 3; ++i) {
    plat::ScriptKey(' ', true);
    Frame();
    plat::ScriptKey(' ', false);
    Frame();
  }
  EXPECT_EQ(g_keyStateTable.presses[' '], 3);
  EXPECT_EQ(g_keyStateTable.presses[ANY], 3);
  EXPECT_EQ(g_keyStateTable.counter[KEY_NONE], 0);
}

TEST_F(InputPollTest, CursorHidesAfterTheDelayAcrossTheClockWrapAndShowsOnAMove) {
  // The clock wraps 1 s after the key press.
  plat::SetVirtualTime(0xFFFFFFFFu - 1000);
  // Frame times count from the virtual clock set 1000 ms before it wraps, so the auto-hide delay
  // crosses the wrap.
  ResetFrameReference();
  plat::ScriptKey('A', true);
  Frame();
  plat::ScriptKey('A', false);
  EXPECT_EQ(MainWindow().autoHideArmed, 1);
  // Elapsed time is taken as a uint32_t difference, so it stays right across the wrap. For
  // example, a start of 4294966295 and a frame time of 1399 give 2400.
  const uint32_t armed = MainWindow().autoHideStart;
  // 2.4 s later the cursor is still shown.
  while (static_cast<uint32_t>(g_framePacer.frameTimeMs - armed) < 2400) Frame();
  EXPECT_EQ(g_cursorShown.load(), 1);
  while (static_cast<uint32_t>(g_framePacer.frameTimeMs - armed) <= 2500) Frame();
  Frame();
  EXPECT_EQ(g_cursorShown.load(), 0);
  // The frame that hides the cursor also clears the request it acted on.
  EXPECT_EQ(g_cursorRequest.load(), CURSOR_REQUEST_NONE);  // applied by the frame
  // A move shows it again and disarms the timer.
  g_mouseMoved.store(0x80);
  Frame();
  EXPECT_EQ(g_cursorShown.load(), 1);
  EXPECT_EQ(MainWindow().autoHideArmed, 0);
}

// Only PollInput runs, with no frame. The recorder is cleared just before it, so the single
// PostMessage counted comes from the drag request. The window being minimised is what leaves it
// inactive.
TEST_F(InputPollTest, MinimisedWindowIsNotActiveAndARequestedDragIsPosted) {
  plat::ScriptIconic(MainWindow().handle, true);
  g_dragRequestWindow.store(1);
  g_dragRequestPosition.store(plat::PackPoint(5, 6));
  plat::ClearRecorded();
  PollInput();
  EXPECT_EQ(MainWindow().active, 0);
  EXPECT_EQ(g_dragRequestWindow.load(), 0);
  ASSERT_EQ(plat::CountRecorded("PostMessage"), 1u);
  const std::string expected = "window=" + std::to_string(MainWindow().handle) +
                               " id=" + std::to_string(plat::WM_NCLBUTTONDOWN) +
                               " w=" + std::to_string(plat::HTCAPTION) + " l=" + std::to_string(plat::PackPoint(5, 6));
  // The request is passed on as a non-client left-button press on the caption at the stored packed
  // point, which starts a caption drag in the window's own message handling.
  EXPECT_EQ(plat::RecordedCalls().back().detail, expected);
}

// The fixture's InitJoysticks found support with no pad plugged in and set up JOYSTICK_COUNT
// slots. With no joysticks scripted, it reports none and sets the count to 0.
TEST_F(InputPollTest, JoystickSupportIsFoundWithoutAPad) {
  EXPECT_EQ(g_joystickAvailable, 1);
  EXPECT_EQ(g_joystickCount, JOYSTICK_COUNT);
  plat::ScriptNoJoysticks(true);
  EXPECT_EQ(InitJoysticks(), 0);
  EXPECT_EQ(g_joystickCount, 0);
}

TEST(InputSettingsTest, TheCommandSwitchesTheSourcesAndTheCursorFollowsTheMouse) {
  test::UseOwnLockScope();
  // The engine's input settings are global, so the test resets the engine before and after itself.
  ResetEngine();
  using tools::ExpressionBuilder;
  const auto I = [](int64_t v) { return ExpressionBuilder().Int(v); };
  tools::FlowWriter w;
  w.Label("SYSTEM_START");
  tools::WriteInputSettings(w, {.keyboard = I(0), .joystick = I(1), .mouse = I(0)});
  w.WaitFrames(I(1));
  tools::InputSettingsCall mouseOn;
  mouseOn.mouse = I(1);
  tools::WriteInputSettings(w, mouseOn);
  w.End();
  tools::ProjectDescription project = tools::MinimalProject();
  tools::AddScript(project, 0, "script\\main.txt", w.script());
  test::ScriptHarness harness;
  ASSERT_EQ(harness.Start(project), 0);
  // One frame runs the script up to its first wait. That applies the first settings call, and
  // mouse input off also asks for the cursor to be hidden.
  harness.RunFrame();
  EXPECT_EQ(g_keyPolling, 0);
  EXPECT_EQ(g_joystickPolling.load(), 1);
  EXPECT_EQ(g_mouseInput, 0);
  EXPECT_EQ(g_cursorRequest.load(), CURSOR_REQUEST_HIDE);
  EXPECT_EQ(g_cursorShown.load(), 0);
  harness.Run(10);
  EXPECT_TRUE(harness.Finished());
  // The second call gives only the mouse. Switching it back on also asks for the cursor to be
  // shown.
  EXPECT_EQ(g_mouseInput, 1);
  EXPECT_EQ(g_keyPolling, 0);  // not given again: unchanged
  EXPECT_EQ(g_cursorRequest.load(), CURSOR_REQUEST_SHOW);
  EXPECT_EQ(g_cursorShown.load(), 1);
  EXPECT_TRUE(harness.Errors().empty());
  ResetEngine();
}

}  // namespace
}  // namespace vt
