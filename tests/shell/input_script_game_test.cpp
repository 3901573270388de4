// A game built by our tools, driven by an input script through the main
// loop as the program runs it: the script's key and click reach the game's
// system variables, with the frames on the main thread and on the script
// thread; clicks still reach a game that entered and left full screen. A
// bad script line stops the program before it starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "common/window_record.h"
#include "data/project_config.h"
#include "desktop/commands/window_command.h"
#include "desktop/windows.h"
#include "platform/desktop/windows.h"
#include "shell/input_script.h"
#include "shell/main_loop.h"
#include "shell/shutdown.h"
#include "shell/wiring/system_variables.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/harness.h"
#include "tests/support/project_folder.h"
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"
#include "tools/platform_command_writer.h"

namespace vt {
namespace {

using tools::ExpressionBuilder;
ExpressionBuilder X() { return ExpressionBuilder(); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }

constexpr uint16_t KEY_FRAME = 1000;    // the frame that saw Return held
constexpr uint16_t LAST_KEY = 1001;     // the last key pressed then
constexpr uint16_t CLICK_FRAME = 1002;  // the frame that saw the left button held
constexpr uint16_t CLICK_X = 1003;      // the cursor then
constexpr uint16_t CLICK_Y = 1004;
constexpr uint16_t BUTTON = 1005;   // the last button pressed then
constexpr uint16_t PRESSES = 1006;  // presses of Return

// Waits (a frame at a time, looping at the label) until the condition holds.
void WaitUntil(tools::FlowWriter& w, const std::string& label, const ExpressionBuilder& condition) {
  w.Label(label);
  w.If(condition);
  w.Goto(label + "_DONE");
  w.EndIf();
  w.WaitFrames(I(1));
  w.Goto(label);
  w.Label(label + "_DONE");
}

// Waits until the key index is held.
void WaitForKey(tools::FlowWriter& w, const std::string& label, int key) {
  WaitUntil(w, label, X().Element(SYS_KEY_COUNTER, {I(key)}).Int(0).Op('>'));
}

tools::ProjectDescription InputGame() {
  tools::FlowWriter w;
  w.Label("SYSTEM_START");
  for (uint16_t v = KEY_FRAME; v <= PRESSES; ++v) w.DeclareInteger(X().Var(v), I(0));
  WaitForKey(w, "KEY", 13);
  w.Let(X().Var(KEY_FRAME), X().Var(SYS_FRAME_COUNTER));
  w.Let(X().Var(LAST_KEY), X().Var(SYS_LAST_KEY_DOWN));
  WaitForKey(w, "CLICK", 1);
  w.Let(X().Var(CLICK_FRAME), X().Var(SYS_FRAME_COUNTER));
  w.Let(X().Var(CLICK_X), X().Var(SYS_CURSOR_X));
  w.Let(X().Var(CLICK_Y), X().Var(SYS_CURSOR_Y));
  w.Let(X().Var(BUTTON), X().Var(SYS_LAST_MOUSE_BUTTON));
  tools::WriteEndProgram(w);

  tools::ProjectDescription project = tools::MinimalProject();
  project.variableCount = 1100;
  const struct {
    uint16_t number;
    uint32_t size;
  } system[] = {{SYS_KEY_COUNTER, 1024}, {SYS_FRAME_COUNTER, 0}, {SYS_LAST_KEY_DOWN, 0},
                {SYS_CURSOR_X, 0},       {SYS_CURSOR_Y, 0},      {SYS_LAST_MOUSE_BUTTON, 0}};
  for (const auto& s : system) {
    tools::VariableDefinitionEntry e;
    e.number = s.number;
    e.type = 1;
    if (s.size != 0) e.sizes = {s.size};
    project.variables.push_back(e);
  }
  tools::AddScript(project, 0, "script\\main.txt", w.script());
  return project;
}

// After Return: full screen, a click (or 60 frames), windowed, a click (or
// 60 frames), each click's frame and cursor kept, then the end.
constexpr uint16_t DEADLINE = 1009;          // the frame a wait gives up after
constexpr uint16_t FULL_CLICK_FRAME = 1010;  // then its cursor x and y
constexpr uint16_t WINDOWED_CLICK_FRAME = 1013;

void SetFullScreen(tools::FlowWriter& w, int64_t on) {
  w.Add(SLOT_WINDOW, {tools::Argument(WINDOW_ARG_NUMBER, I(0)), tools::Argument(WINDOW_ARG_FULL_SCREEN, I(on))});
}

// Waits for a click (the first frame the left button is held) or 60 frames;
// keeps the click's frame and cursor in first, first + 1 and first + 2.
void WaitForClickAndKeep(tools::FlowWriter& w, const std::string& label, uint16_t first) {
  w.Let(X().Var(DEADLINE), X().Var(SYS_FRAME_COUNTER).Int(60).Op('+'));
  const ExpressionBuilder clicked = X().Element(SYS_KEY_COUNTER, {I(1)}).Int(1).Op('=');
  WaitUntil(w, label, X().Then(clicked).Var(SYS_FRAME_COUNTER).Var(DEADLINE).Op('>').Op('|'));
  w.If(clicked);
  w.Let(X().Var(first), X().Var(SYS_FRAME_COUNTER));
  w.Let(X().Var(first + 1), X().Var(SYS_CURSOR_X));
  w.Let(X().Var(first + 2), X().Var(SYS_CURSOR_Y));
  w.EndIf();
}

tools::ProjectDescription FullScreenGame() {
  tools::ProjectDescription project = InputGame();
  tools::FlowWriter w;
  w.Label("SYSTEM_START");
  for (uint16_t v = KEY_FRAME; v <= WINDOWED_CLICK_FRAME + 2; ++v) w.DeclareInteger(X().Var(v), I(0));
  WaitForKey(w, "KEY", 13);
  SetFullScreen(w, 1);
  WaitForClickAndKeep(w, "FULL", FULL_CLICK_FRAME);
  SetFullScreen(w, 0);
  w.WaitFrames(I(1));
  WaitForClickAndKeep(w, "WINDOWED", WINDOWED_CLICK_FRAME);
  tools::WriteEndProgram(w);
  project.scripts.clear();
  tools::AddScript(project, 0, "script\\main.txt", w.script());
  return project;
}

class InputScriptGameTest : public test::ShellTest {
 protected:
  virtual tools::ProjectDescription Game() { return InputGame(); }
  void SetUp() override {
    test::ShellTest::SetUp();
    ASSERT_EQ(harness_.Start(Game()), 0);
    MainWindow().visible = 1;
    MainWindow().handle = plat::CreateWindow(plat::WindowCreateParams{});
    plat::SetWindowProc(MainWindow().handle, EngineWindowProc);
    ResetWindowRecord(&MainWindow(), "");
    g_windowSlots[0] = 1;
  }
  void TearDown() override {
    unsetenv("VANTIR_INPUT_SCRIPT");
    test::ShellTest::TearDown();
  }

  void UseScript(const std::string& text) {
    const std::string path = folder_.path() + "/input.txt";
    std::ofstream(path) << text;
    setenv("VANTIR_INPUT_SCRIPT", path.c_str(), 1);
    ASSERT_TRUE(LoadInputScript());
  }

  test::ScriptHarness harness_;
  test::ProjectFolder folder_;
};

constexpr const char* SCRIPT =
    "# Return at frame 30, a click at (320, 240) at frame 41\n"
    "30 key 13 down\n"
    "33 key 13 up\n"
    "40 mouse 320 240\n"
    "41 click left\n";

TEST_F(InputScriptGameTest, KeysAndClicksReachTheSystemVariables) {
  UseScript(SCRIPT);
  EXPECT_EQ(RunMainLoop(), 0);
  EXPECT_EQ(harness_.Int(KEY_FRAME), 30);
  EXPECT_EQ(harness_.Int(LAST_KEY), 13);
  EXPECT_EQ(harness_.Int(CLICK_FRAME), 41);
  EXPECT_EQ(harness_.Int(CLICK_X), 320);
  EXPECT_EQ(harness_.Int(CLICK_Y), 240);
  EXPECT_EQ(harness_.Int(BUTTON), 1);
  EXPECT_TRUE(harness_.Errors().empty());
  ShutDownEngine();
}

TEST_F(InputScriptGameTest, KeysAndClicksReachTheSystemVariablesWithThreadedFrames) {
  UseScript(SCRIPT);
  g_projectConfig.framesOnOwnThread = 1;
  StartScriptThread();
  EXPECT_EQ(RunMainLoop(), 0);
  ShutDownEngine();
  EXPECT_EQ(g_scriptThreadState.load(), SCRIPT_THREAD_FINISHED);
  // The main loop posts a frame's events shortly before or after it starts.
  EXPECT_GE(harness_.Int(KEY_FRAME), 29);
  EXPECT_EQ(harness_.Int(LAST_KEY), 13);
  EXPECT_GE(harness_.Int(CLICK_FRAME), 40);
  EXPECT_EQ(harness_.Int(CLICK_X), 320);
  EXPECT_EQ(harness_.Int(CLICK_Y), 240);
  EXPECT_EQ(harness_.Int(BUTTON), 1);
}

class FullScreenInputTest : public InputScriptGameTest {
 protected:
  tools::ProjectDescription Game() override { return FullScreenGame(); }
};

// Entering and leaving full screen move the window to the monitor's corner
// and the cursor to the monitor's middle; the script's clicks still land
// where the script put the pointer, in client pixels of the window.
TEST_F(FullScreenInputTest, ClicksReachTheGameInAndAfterFullScreen) {
  UseScript(
      "10 mouse 320 240\n"
      "30 key 13 down\n"
      "33 key 13 up\n"
      "50 click left\n"
      "80 click left\n");
  EXPECT_EQ(RunMainLoop(), 0);
  EXPECT_EQ(harness_.Int(FULL_CLICK_FRAME), 50);
  EXPECT_EQ(harness_.Int(WINDOWED_CLICK_FRAME), 80);
  EXPECT_EQ(harness_.Int(WINDOWED_CLICK_FRAME + 1), 320);
  EXPECT_EQ(harness_.Int(WINDOWED_CLICK_FRAME + 2), 240);
  EXPECT_TRUE(harness_.Errors().empty());
  ShutDownEngine();
}

TEST_F(InputScriptGameTest, ABadLineStopsTheProgramWithItsNumber) {
  test::WritePackedProject(folder_.path(), test::LoadableProject());
  const std::string path = folder_.path() + "/bad.txt";
  std::ofstream(path) << "10 key 13 down\n# fine so far\n12 key 13 sideways\n";
  setenv("VANTIR_INPUT_SCRIPT", path.c_str(), 1);
  const test::ProgramRun run = test::RunVantir({"--game", folder_.path()});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("line 3: the key goes \"down\" or \"up\""), std::string::npos) << run.err;
  setenv("VANTIR_INPUT_SCRIPT", (folder_.path() + "/missing.txt").c_str(), 1);
  EXPECT_EQ(test::RunVantir({"--game", folder_.path()}).exitCode, 2);
}

}  // namespace
}  // namespace vt
