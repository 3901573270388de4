// A game built by our tools that opens a pop-up menu and shows a tray icon
// with a menu, driven through the main loop by an input script that picks
// the items: the chosen ids reach the game's system variable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "common/window_record.h"
#include "desktop/windows.h"
#include "platform/core/record.h"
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
#include "tools/menu_command_writer.h"
#include "tools/platform_command_writer.h"

namespace vt {
namespace {

using tools::ExpressionBuilder;
// Shorthands for the expression builders the writers take as operands: an empty builder to chain
// onto, an integer literal and a text literal.
ExpressionBuilder X() { return ExpressionBuilder(); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }
ExpressionBuilder T(const std::string& s) { return ExpressionBuilder().Text(s); }

// Integer variables the script fills with the ids it received; the harness reads them back after
// the loop, and the project's 1100 variables cover both numbers.
constexpr uint16_t FROM_POPUP = 1000;
constexpr uint16_t FROM_TRAY = 1001;

// Waits a frame at a time until a menu command arrives, keeps it and
// clears it.
void WaitForCommand(tools::FlowWriter& w, const std::string& label, uint16_t into) {
  w.Label(label);
  // The builder takes both operands before the operator, so this tests whether
  // SYS_LAST_MENU_COMMAND is above 0; while it is 0 the script waits one frame and checks again.
  w.If(X().Var(SYS_LAST_MENU_COMMAND).Int(0).Op('>'));
  w.Goto(label + "_DONE");
  w.EndIf();
  w.WaitFrames(I(1));
  w.Goto(label);
  w.Label(label + "_DONE");
  w.Let(X().Var(into), X().Var(SYS_LAST_MENU_COMMAND));
  // Clearing the variable is what lets the second wait ("TRAY") start from 0 instead of taking the
  // pop-up's id at once.
  w.Let(X().Var(SYS_LAST_MENU_COMMAND), I(0));
}

tools::ProjectDescription MenuGame() {
  tools::FlowWriter w;
  w.Label("SYSTEM_START");
  // Both start at 0, so a command that never arrives shows as 0 in the test's checks.
  w.DeclareInteger(X().Var(FROM_POPUP), I(0));
  w.DeclareInteger(X().Var(FROM_TRAY), I(0));
  const struct {
    const char* path;
    const char* caption;
    int64_t order, id;
  } items[] = {{"game/", "game", 1, 0}, {"game/next", "Next", 1, 30002}, {"game/quit", "Quit", 2, 30003}};
  for (const auto& i : items) {
    tools::MenuItemSetCall c;
    c.path = T(i.path);
    c.caption = T(i.caption);
    c.order = I(i.order);
    if (i.id != 0) c.commandId = I(i.id);
    tools::WriteMenuItemSet(w, c);
  }
  tools::TrayIconCall tray;
  tray.on = I(1);
  tray.tip = T("menu game");
  // The tray menu names the folder with the "M0/" prefix, the same path the pop-up command uses
  // below.
  tray.menu = T("M0/game");
  tools::WriteTrayIcon(w, tray);
  w.WaitFrames(I(10));
  tools::WritePopupMenu(w, T("M0/game"));
  WaitForCommand(w, "POPUP", FROM_POPUP);
  WaitForCommand(w, "TRAY", FROM_TRAY);
  tools::WriteEndProgram(w);

  tools::ProjectDescription project = tools::MinimalProject();
  // Enough variables for 1000 and 1001 and the system variable listed just below.
  project.variableCount = 1100;
  tools::VariableDefinitionEntry e;
  e.number = SYS_LAST_MENU_COMMAND;
  e.type = 1;
  project.variables.push_back(e);
  tools::AddScript(project, 0, "script\\main.txt", w.script());
  return project;
}

class MenuGameTest : public test::ShellTest {
 protected:
  // The input script is found through this environment variable, so leaving it set would feed the
  // same picks to later tests.
  void TearDown() override {
    unsetenv("VANTIR_INPUT_SCRIPT");
    test::ShellTest::TearDown();
  }
  test::ProjectFolder folder_;
};

TEST_F(MenuGameTest, InputScriptPicksPopupAndTrayItems) {
  test::ScriptHarness harness;
  ASSERT_EQ(harness.Start(MenuGame()), 0);
  MainWindow().visible = 1;
  MainWindow().handle = plat::CreateWindow(plat::WindowCreateParams{});
  plat::SetWindowProc(MainWindow().handle, EngineWindowProc);
  ResetWindowRecord(&MainWindow(), "");
  g_windowSlots[0] = 1;
  const std::string path = folder_.path() + "/input.txt";
  // Two pop-up picks and a right click on the tray icon, each on its own frame: the test expects
  // the first pick in FROM_POPUP and the second in FROM_TRAY.
  std::ofstream(path) << "5 popup 30002\n"
                         "20 popup 30003\n"
                         "21 tray right\n";
  setenv("VANTIR_INPUT_SCRIPT", path.c_str(), 1);
  // Reads the path from the environment, so the variable must be set first.
  ASSERT_TRUE(LoadInputScript());
  EXPECT_EQ(RunMainLoop(), 0);
  EXPECT_EQ(harness.Int(FROM_POPUP), 30002);
  EXPECT_EQ(harness.Int(FROM_TRAY), 30003);
  EXPECT_TRUE(harness.Errors().empty());
  // One pop-up from the script's command and one from the tray's right click.
  EXPECT_EQ(plat::CountRecorded("TrackPopupMenu"), 2u);
  ShutDownEngine();
}

}  // namespace
}  // namespace vt
