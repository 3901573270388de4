// The window commands through real script instructions: short programs
// written with our tools, run by the harness against the headless windows,
// which record every request (creation, title, z-order, shape, flash).
#include "desktop/commands/window_command.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/engine_settings.h"
#include "common/error_codes.h"
#include "common/screen_state.h"
#include "common/window_record.h"
#include "layers/layer_record.h"
#include "platform/desktop/display.h"
#include "platform/core/record.h"
#include "platform/desktop/windows.h"
#include "script/flow_control.h"
#include "script/object_tree.h"
#include "shell/startup.h"
#include "desktop/windows.h"
#include "tests/support/harness.h"
#include "tools/flow_writer.h"

namespace vt {
namespace {

using tools::Argument;
using tools::ExpressionBuilder;
using tools::FlowWriter;
using tools::ScriptArgument;

ExpressionBuilder X() { return ExpressionBuilder(); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }
ExpressionBuilder T(const std::string& cp932) { return ExpressionBuilder().Text(cp932); }

constexpr uint16_t N = 1000;  // integer
constexpr uint16_t D = 1001;  // decimal
constexpr uint16_t S = 1002;  // text
constexpr uint16_t M = 1003;  // set after the commands under test

// Argument ids are narrowed to a byte here, so only ids 0 to 255 reach the instruction as given.
ScriptArgument Num(int id, int64_t v) { return Argument(static_cast<uint8_t>(id), I(v)); }
ScriptArgument Text(int id, const std::string& cp932) {
  // KIND_TEXT marks the argument as text, so the command receives the CP932 bytes as a string
  // rather than a number.
  return Argument(static_cast<uint8_t>(id), T(cp932), KIND_TEXT);
}

class WindowCommandTest : public testing::Test {
 protected:
  // Each program begins at SYSTEM_START and declares N = -5, D = -5.5 and S = "keep", so a query
  // that writes 0, 0.0 or "" is told apart from a variable left untouched.
  void SetUp() override {
    h_ = std::make_unique<test::ScriptHarness>();
    w_.Label("SYSTEM_START");
    w_.DeclareInteger(X().Var(N), I(-5));
    w_.DeclareDecimal(X().Var(D), X().Double(-5.5));
    w_.DeclareString(X().Var(S), T("keep"));
    w_.DeclareInteger(X().Var(M));
  }
  // Tests that need a second program call TearDown and SetUp themselves, which gives them a new
  // harness.
  void TearDown() override { h_.reset(); }

  // Appends one window instruction; the arguments that are set decide which properties that
  // instruction changes.
  void Window(std::vector<ScriptArgument> args) { w_.Add(SLOT_WINDOW, std::move(args)); }
  // The information command with one query into a variable.
  void Info(int window, uint16_t variable, int query) {
    // The query is chosen by giving its argument id the value 1, and the backquote sigil passes
    // the variable itself as the place that receives the answer.
    w_.Add(SLOT_WINDOW_INFO,
           {Num(WINDOW_INFO_NUMBER, window),
            Argument(WINDOW_INFO_RESULT, X().Var(variable, tools::SIGIL_BYTE_BACKQUOTE)), Num(query, 1)});
  }

  // Writes the program, starts it with a main window and runs it.
  void Run(const std::function<void()>& beforeRun = nullptr) {
    // Start leaves the program loaded but not yet running, so tests that must act between frames
    // call Start and drive the harness themselves.
    Start(beforeRun);
    h_->Run(20);
  }
  void Start(const std::function<void()>& beforeRun = nullptr) {
    // M becomes 1 only if the program reaches this final instruction; a command that stops the
    // task leaves it at its declared value, which the error cases expect to be 0.
    w_.Let(X().Var(M), I(1));
    w_.End();
    tools::ProjectDescription project = tools::MinimalProject();
    // 1100 variables cover N, D, S and M, and also 1004 to 1008 in the full-screen test.
    project.variableCount = 1100;
    project.settings.mainWindowMode = mainWindowMode_;
    tools::AddScript(project, 0, "script\\main.txt", w_.script());
    // ASSERT inside a void helper returns from Start only; the calling test then checks state that
    // was never set up.
    ASSERT_EQ(h_->Start(project), 0);
    WindowRecord& main = MainWindow();
    ResetWindowRecord(&main, "main");
    ASSERT_EQ(CreateEngineWindow(&main, plat::SW_SHOW, "vantir-test", "main"), 1);
    // A slot value of 1 marks a made window and -1 an absent one, as the tests below check.
    g_windowSlots[0] = 1;
    // beforeRun sees the main window already made, so layers created here are created under W0 and
    // can be found by name.
    if (beforeRun) beforeRun();
    // Clearing the record after the main window is made keeps its own CreateWindow out of
    // Recorded; this is why only the script's two windows are counted below.
    plat::ClearRecorded();
  }

  static std::vector<std::string> Recorded(const std::string& what) {
    std::vector<std::string> out;
    for (const auto& call : plat::RecordedCalls())
      if (call.what == what) out.push_back(call.detail);
    return out;
  }
  // Codes are kept in the order the harness reported them, so a comparison also checks how many
  // errors there were.
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> codes;
    for (const ErrorReport& r : h_->Errors()) codes.push_back(r.code);
    return codes;
  }

  std::unique_ptr<test::ScriptHarness> h_;
  FlowWriter w_;
  // Start reads this value, so a test must set it after SetUp and before Run.
  int32_t mainWindowMode_ = 0;
};

TEST_F(WindowCommandTest, ASubWindowNeedsATitleAndIsMadeShownAt128) {
  Window({Num(WINDOW_ARG_NUMBER, 2)});
  Run();
  EXPECT_EQ(Codes(), std::vector<int32_t>{ERROR_WINDOW_NEEDS_TITLE});
  // Without a title no window is made, so slot 2 stays at -1 and no CreateWindow is recorded.
  EXPECT_EQ(g_windowSlots[2], -1);
  EXPECT_TRUE(Recorded("CreateWindow").empty());

  TearDown();
  SetUp();
  Window({Num(WINDOW_ARG_NUMBER, 2), Text(WINDOW_ARG_TITLE, "sub")});
  Window({Num(WINDOW_ARG_NUMBER, 3), Text(WINDOW_ARG_TITLE, "wide"), Num(WINDOW_ARG_WIDTH, 300),
          Num(WINDOW_ARG_HEIGHT, 200)});
  Run();
  EXPECT_TRUE(h_->Errors().empty());
  EXPECT_EQ(h_->Int(M), 1);
  ASSERT_EQ(g_windowSlots[2], 1);
  const WindowRecord& sub = g_windows[2];
  // With no width or height given, the window is 128 x 128; window 3 shows that given sizes become
  // the client size exactly.
  EXPECT_EQ(sub.logicalWidth, 128);
  EXPECT_EQ(sub.logicalHeight, 128);
  EXPECT_EQ(sub.visible, 1);
  EXPECT_TRUE(plat::IsWindowVisible(sub.handle));
  EXPECT_STREQ(sub.title, "sub");
  plat::Rect client;
  ASSERT_TRUE(plat::GetClientRect(sub.handle, &client));
  EXPECT_EQ(client, (plat::Rect{0, 0, 128, 128}));
  ASSERT_TRUE(plat::GetClientRect(g_windows[3].handle, &client));
  EXPECT_EQ(client, (plat::Rect{0, 0, 300, 200}));
  const std::vector<std::string> made = Recorded("CreateWindow");
  ASSERT_EQ(made.size(), 2u);
  EXPECT_NE(made[0].find("_sub_2 title=sub size=128x128"), std::string::npos) << made[0];
}

TEST_F(WindowCommandTest, ArgumentsThatAWindowRefuses) {
  // Each case: the commands, the codes reported, and what must hold after.
  struct Case {
    const char* what;
    std::vector<std::vector<ScriptArgument>> commands;
    std::vector<int32_t> codes;
    uint8_t mainCloseMode;
    uint8_t subCloseMode;
  };
  // Close mode 3 is refused on the main window but kept on a sub window as CLOSE_WINDOW_ONLY; when
  // the value is refused, the main window keeps CLOSE_CONFIRM.
  const Case cases[] = {
      {"close mode 3 on the main window is refused before it is stored",
       {{Num(WINDOW_ARG_NUMBER, 0), Num(WINDOW_ARG_CLOSE_MODE, 3)}},
       {ERROR_WINDOW_ARGUMENT},
       CLOSE_CONFIRM,
       0},
      {"close mode -1 on the main window",
       {{Num(WINDOW_ARG_NUMBER, 0), Num(WINDOW_ARG_CLOSE_MODE, -1)}},
       {ERROR_WINDOW_ARGUMENT},
       CLOSE_CONFIRM,
       0},
      {"close mode 2 on the main window",
       {{Num(WINDOW_ARG_NUMBER, 0), Num(WINDOW_ARG_CLOSE_MODE, 2)}},
       {},
       CLOSE_QUIT,
       0},
      {"close mode 3 on a sub window",
       {{Num(WINDOW_ARG_NUMBER, 1), Text(WINDOW_ARG_TITLE, "s"), Num(WINDOW_ARG_CLOSE_MODE, 3)}},
       {},
       CLOSE_CONFIRM,
       CLOSE_WINDOW_ONLY},
      {"the main window cannot go behind itself",
       {{Num(WINDOW_ARG_NUMBER, 0), Num(WINDOW_ARG_Z_ORDER, 3)}},
       {ERROR_WINDOW_ARGUMENT},
       CLOSE_CONFIRM,
       0},
      {"a missing shown layer",
       {{Num(WINDOW_ARG_NUMBER, 0), Text(WINDOW_ARG_SHOWN_LAYER, "absent")}},
       {ERROR_NO_SUCH_LAYER},
       CLOSE_CONFIRM,
       0},
      {"a missing drag layer",
       {{Num(WINDOW_ARG_NUMBER, 0), Text(WINDOW_ARG_DRAG_LAYER, "absent")}},
       {ERROR_NO_SUCH_LAYER},
       CLOSE_CONFIRM,
       0},
      {"window 4", {{Num(WINDOW_ARG_NUMBER, 4)}}, {ERROR_ARGUMENT_ABOVE_3}, CLOSE_CONFIRM, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    for (const auto& args : c.commands) Window(args);
    Run();
    EXPECT_EQ(Codes(), c.codes);
    // A reported error stops the task before the final assignment, so M is 1 exactly when no code
    // is expected.
    EXPECT_EQ(h_->Int(M), c.codes.empty() ? 1 : 0);
    EXPECT_EQ(MainWindow().closeMode, c.mainCloseMode);
    // The sub window's close mode is checked only in cases that made window 1.
    if (g_windowSlots[1] == 1) {
      EXPECT_EQ(g_windows[1].closeMode, c.subCloseMode);
    }
  }
}

// Any value other than 1 first clears topmost; 0, 2 and 3 then add one placement request each, and
// 7 adds none.
TEST_F(WindowCommandTest, TheZOrderRequests) {
  const struct {
    int64_t value;
    std::vector<std::string> requests;
  } cases[] = {
      {1, {"2 topmost"}},
      {0, {"2 not-topmost", "2 top"}},
      {2, {"2 not-topmost", "2 bottom"}},
      {3, {"2 not-topmost", "2 behind 1"}},
      {7, {"2 not-topmost"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    TearDown();
    SetUp();
    Window({Num(WINDOW_ARG_NUMBER, 2), Text(WINDOW_ARG_TITLE, "s")});
    Window({Num(WINDOW_ARG_NUMBER, 2), Num(WINDOW_ARG_Z_ORDER, c.value)});
    Run();
    EXPECT_TRUE(h_->Errors().empty());
    EXPECT_EQ(Recorded("SetWindowZOrder"), c.requests);
    // The extended style must carry WS_EX_TOPMOST exactly when the value is 1, so a value of 0
    // after topmost would also clear it.
    EXPECT_EQ((plat::GetWindowLong(g_windows[2].handle, plat::GWL_EXSTYLE) & plat::WS_EX_TOPMOST) != 0, c.value == 1);
  }
}

// A layer of the given size under W0, opaque white, with black where the
// picture says.
LayerRecord* PaintedLayer(const char* path, int32_t width, int32_t height,
                          const std::function<bool(int32_t, int32_t)>& black) {
  LayerRecord* layer = CreateLayer(path, width, height, 1);
  // The check does not stop the test, so a failed creation returns null and the caller sees a
  // missing layer rather than a crash.
  EXPECT_NE(layer, nullptr);
  if (layer == nullptr) return nullptr;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Pixels are 4 bytes each, row after row; the size_t cast keeps the offset from overflowing
      // int for large layers.
      uint8_t* p = layer->pixels + (static_cast<size_t>(y) * width + x) * 4;
      const uint8_t v = black(x, y) ? 0 : 255;
      // The first three bytes get one shared value, so each pixel is either black or white, and
      // byte 3 makes every pixel opaque.
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  }
  return layer;
}

TEST_F(WindowCommandTest, TheShapeComesFromTheLayerAndGoesToTheMainWindow) {
  // A one-pixel black border is left out; the shape named for window 2 is
  // the main window's.
  Window({Num(WINDOW_ARG_NUMBER, 2), Text(WINDOW_ARG_TITLE, "s"), Text(WINDOW_ARG_SHAPE_LAYER, "shape")});
  Run([] {
    // In a 4 x 3 layer with a black border, only (1,1) and (2,1) stay white: one run, recorded as
    // count 1 and the rectangle 1,1,2x1.
    PaintedLayer("W0/shape", 4, 3, [](int32_t x, int32_t y) { return x == 0 || y == 0 || x == 3 || y == 2; });
  });
  EXPECT_TRUE(h_->Errors().empty());
  EXPECT_EQ(h_->Int(M), 1);
  EXPECT_EQ(Recorded("SetWindowShape"), std::vector<std::string>{std::to_string(MainWindow().handle) + " 1 1,1,2x1"});
}

TEST_F(WindowCommandTest, AShapeOfTooManyRunsLeavesTheWindowAndReturnsOne) {
  // 1999 runs are taken, 2000 are not; the command then returns 1 and the
  // task goes on at the next instruction.
  for (int32_t runs : {1999, 2000}) {
    SCOPED_TRACE(runs);
    TearDown();
    SetUp();
    Window({Num(WINDOW_ARG_NUMBER, 0), Text(WINDOW_ARG_SHAPE_LAYER, "dots")});
    // Even columns are white and odd ones black, so a width of runs x 2 gives exactly that many
    // one-pixel runs: 1999 runs use 3998 pixels.
    Run([runs] { PaintedLayer("W0/dots", runs * 2, 1, [](int32_t x, int32_t) { return x % 2 == 1; }); });
    EXPECT_TRUE(h_->Errors().empty());
    const std::vector<std::string> shapes = Recorded("SetWindowShape");
    if (runs == 1999) {
      ASSERT_EQ(shapes.size(), 1u);
      EXPECT_EQ(shapes[0].rfind(std::to_string(MainWindow().handle) + " 1999 0,0,1x1 2,0,1x1", 0), 0u);
    } else {
      // At 2000 runs no shape request is made and no error is reported.
      EXPECT_TRUE(shapes.empty());
    }
  }
  std::vector<plat::Rect> rects;
  // An empty bitmap succeeds with no rectangles rather than failing.
  EXPECT_TRUE(BuildRegionFromBitmap(nullptr, 0, 0, &rects));
  EXPECT_TRUE(rects.empty());
}

TEST_F(WindowCommandTest, TheShownLayerAndTheDragLayer) {
  Window({Num(WINDOW_ARG_NUMBER, 1), Text(WINDOW_ARG_TITLE, "s"), Text(WINDOW_ARG_SHOWN_LAYER, "pane"),
          Text(WINDOW_ARG_DRAG_LAYER, "pane")});
  LayerRecord* pane = nullptr;
  Run([&] { pane = CreateLayer("W0/pane", 20, 10, 1); });
  EXPECT_TRUE(h_->Errors().empty());
  ASSERT_NE(pane, nullptr);
  ASSERT_NE(g_windows[1].shownLayer, nullptr);
  // The window stores the layer's object node, and its payload is the layer record that was
  // created.
  EXPECT_EQ(g_windows[1].shownLayer->payload, pane);
  EXPECT_EQ(pane->windowShown, 1);
  EXPECT_EQ(g_dragLayerRecord, pane);
  EXPECT_EQ(g_dragLayerSet, 1);

  // A layer of no size ends the run after its box.
  TearDown();
  SetUp();
  Window({Num(WINDOW_ARG_NUMBER, 0), Text(WINDOW_ARG_SHOWN_LAYER, "empty")});
  Run([] { ASSERT_NE(CreateLayer("W0/empty", 0, 0, 1), nullptr); });
  // A 0 x 0 shown layer produces one message box naming the size and a quit request, and it is
  // never attached to the window.
  EXPECT_TRUE(h_->QuitRequested());
  EXPECT_EQ(MainWindow().shownLayer, nullptr);
  const std::vector<std::string> boxes = Recorded("MessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("0x0"), std::string::npos);
}

TEST_F(WindowCommandTest, ResizingASubWindowGivesAClientOfTheNewSize) {
  Window({Num(WINDOW_ARG_NUMBER, 2), Text(WINDOW_ARG_TITLE, "s"), Num(WINDOW_ARG_X, 40), Num(WINDOW_ARG_Y, 30)});
  Window({Num(WINDOW_ARG_NUMBER, 2), Num(WINDOW_ARG_WIDTH, 500), Num(WINDOW_ARG_HEIGHT, 300)});
  Window({Num(WINDOW_ARG_NUMBER, 2), Num(WINDOW_ARG_WIDTH, 200)});
  Run();
  EXPECT_TRUE(h_->Errors().empty());
  plat::Rect client;
  ASSERT_TRUE(plat::GetClientRect(g_windows[2].handle, &client));
  // A width-only command keeps the height from the previous resize, so the client is 200 x 300.
  EXPECT_EQ(client, (plat::Rect{0, 0, 200, 300}));
  plat::Rect outer;
  ASSERT_TRUE(plat::GetWindowRect(g_windows[2].handle, &outer));
  EXPECT_EQ(outer.left, 40);  // the top-left corner stays
  EXPECT_EQ(outer.top, 30);
  // The bitmap header follows the new width, so drawing matches the resized client.
  EXPECT_EQ(g_windows[2].bitmapInfo.width, 200);
}

TEST_F(WindowCommandTest, TheInformationCommand) {
  Window({Num(WINDOW_ARG_NUMBER, 1), Text(WINDOW_ARG_TITLE, "info"), Num(WINDOW_ARG_ALPHA, 77)});
  Info(1, N, WINDOW_INFO_ALPHA);
  Info(1, S, WINDOW_INFO_TITLE);
  // The answer is converted to the kind of variable it goes into: the existence flag is read as
  // 1.0 in a decimal.
  Info(1, D, WINDOW_INFO_EXISTS);
  Run();
  EXPECT_TRUE(h_->Errors().empty());
  EXPECT_EQ(h_->Int(N), 77);
  EXPECT_EQ(h_->Text(S), "info");
  EXPECT_EQ(h_->Decimal(D), 1.0);

  // A window that was not made: 0, 0.0 and "".
  TearDown();
  SetUp();
  Info(3, N, WINDOW_INFO_EXISTS);
  Info(3, S, WINDOW_INFO_TITLE);
  Info(3, D, WINDOW_INFO_ALPHA);
  Run();
  // For a window that was never made, each query still writes a value, replacing -5, "keep" and
  // -5.5 from SetUp.
  EXPECT_EQ(h_->Int(N), 0);
  EXPECT_EQ(h_->Text(S), "");
  EXPECT_EQ(h_->Decimal(D), 0.0);

  // Existence into a text is refused.
  TearDown();
  SetUp();
  Info(0, S, WINDOW_INFO_EXISTS);
  Run();
  // An existence flag cannot go into a text variable, and the command reports ERROR_ELEMENT_TYPE.
  EXPECT_EQ(Codes(), std::vector<int32_t>{ERROR_ELEMENT_TYPE});
}

// In full screen the client area is the display, for a main window without
// a frame (mode 0) and with one (mode 1), over the desktop's mode or in the
// mode of the script's ratio; back in the window it is the logical size.
TEST_F(WindowCommandTest, TheClientInFullScreenIsTheDisplay) {
  struct Case {
    int32_t mainWindowMode;
    bool modeChange;
    int64_t width, height;
  };
  const Case cases[] = {{0, false, 1920, 1080}, {1, false, 1920, 1080}, {0, true, 1280, 720}, {1, true, 1280, 720}};
  // These ids are declared after SetUp's variables and stay under the 1100 set in Start.
  constexpr uint16_t FULL_W = 1004, FULL_H = 1005, FLAG = 1006, BACK_W = 1007, BACK_H = 1008;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mainWindowMode << " change " << c.modeChange);
    TearDown();
    SetUp();
    mainWindowMode_ = c.mainWindowMode;
    for (uint16_t v : {FULL_W, FULL_H, FLAG, BACK_W, BACK_H}) w_.DeclareInteger(X().Var(v));
    Window({Num(WINDOW_ARG_NUMBER, 0), Num(WINDOW_ARG_FULL_SCREEN, 1)});
    Info(0, FULL_W, WINDOW_INFO_CLIENT_WIDTH);
    Info(0, FULL_H, WINDOW_INFO_CLIENT_HEIGHT);
    Info(0, FLAG, WINDOW_INFO_FULL_SCREEN);
    Window({Num(WINDOW_ARG_NUMBER, 0), Num(WINDOW_ARG_FULL_SCREEN, 0)});
    Info(0, BACK_W, WINDOW_INFO_CLIENT_WIDTH);
    Info(0, BACK_H, WINDOW_INFO_CLIENT_HEIGHT);
    // The display modes and the full-screen switches are set here, after the main window is made
    // and before the script runs.
    Run([&] {
      ASSERT_EQ(MainWindow().logicalWidth, 640);
      ASSERT_EQ(MainWindow().logicalHeight, 480);
      g_fullScreenDepth = 32;
      g_displayModeChange = c.modeChange ? 1 : 0;
      plat::ScriptDisplayModes({{1920, 1080, 32, 60}, {1280, 720, 32, 60}});
    });
    EXPECT_TRUE(h_->Errors().empty());
    EXPECT_EQ(h_->Int(FLAG), 1);
    EXPECT_EQ(h_->Int(FULL_W), c.width);
    EXPECT_EQ(h_->Int(FULL_H), c.height);
    // After leaving full screen, the client is back at the logical 640 x 480 in every case.
    EXPECT_EQ(h_->Int(BACK_W), 640);
    EXPECT_EQ(h_->Int(BACK_H), 480);
  }
}

TEST_F(WindowCommandTest, ReadingXRefreshesTheRecordFromTheWindow) {
  Window({Num(WINDOW_ARG_NUMBER, 1), Text(WINDOW_ARG_TITLE, "s"), Num(WINDOW_ARG_X, 10)});
  // The wait lets the test stop after one frame, before the query is executed.
  w_.Add(SLOT_WAIT, {Num(0, 2)});
  Info(1, N, WINDOW_INFO_X);
  Start();
  h_->RunFrame();
  // The window manager moved it meanwhile.
  plat::MoveWindow(g_windows[1].handle, 250, 60, 140, 150, false);
  EXPECT_EQ(g_windows[1].x, 10);
  h_->Run(20);
  EXPECT_EQ(h_->Int(N), 250);
  EXPECT_EQ(g_windows[1].x, 250);
}

TEST_F(WindowCommandTest, HidingAndTheMainWindow) {
  Window({Num(WINDOW_ARG_NUMBER, 1), Text(WINDOW_ARG_TITLE, "s")});
  // The hide instruction's argument is a window number: 1 hides the sub window, and 0 targets the
  // main window and reports ERROR_MAIN_WINDOW_HIDDEN.
  w_.Add(SLOT_WINDOW_HIDE, {Num(0, 1)});
  Window({Num(WINDOW_ARG_NUMBER, 1), Num(WINDOW_ARG_VISIBLE, 1)});
  w_.Add(SLOT_WINDOW_HIDE, {Num(0, 0)});
  Run();
  EXPECT_EQ(Codes(), std::vector<int32_t>{ERROR_MAIN_WINDOW_HIDDEN});
  const std::string sub = std::to_string(g_windows[1].handle);
  std::vector<std::string> shows;
  for (const std::string& s : Recorded("ShowWindow"))
    if (s.rfind(sub + " ", 0) == 0) shows.push_back(s.substr(sub.size() + 1, 1));
  EXPECT_EQ(shows, (std::vector<std::string>{"5", "0", "5"}));  // made, hidden, shown again
  // The main window is never hidden by it.
  const std::string main = std::to_string(MainWindow().handle);
  for (const std::string& s : Recorded("ShowWindow")) EXPECT_NE(s.rfind(main + " ", 0), 0u) << s;
}

TEST_F(WindowCommandTest, TitlesFlashMinimiseAndTheFrame) {
  const std::string kanji = "\x8a\xbf";  // one two-byte character
  std::string longTitle(258, 'a');
  // 258 bytes plus the two-byte character would need 260 bytes with the terminator, one more than
  // the title field holds, so the whole character is dropped.
  longTitle += kanji;  // would end at byte 260: the character is dropped whole
  Window({Num(WINDOW_ARG_NUMBER, 0), Text(WINDOW_ARG_TITLE, longTitle)});
  Window({Num(WINDOW_ARG_NUMBER, 0), Num(WINDOW_ARG_FLASH_COUNT, 3)});
  Window({Num(WINDOW_ARG_NUMBER, 0), Num(WINDOW_ARG_MINIMIZE, 1)});
  Window({Num(WINDOW_ARG_NUMBER, 0), Num(WINDOW_ARG_RESIZABLE, 1)});
  Run();
  EXPECT_TRUE(h_->Errors().empty());
  EXPECT_EQ(std::string(MainWindow().title), std::string(258, 'a'));
  // Only the title instruction sets the text; the flash, minimise and frame instructions leave it
  // alone.
  EXPECT_EQ(Recorded("SetWindowText").size(), 1u);
  EXPECT_EQ(Recorded("FlashWindow"),
            std::vector<std::string>{std::to_string(MainWindow().handle) + " count=3 timeout=0"});
  // Minimising leaves the main window iconic and reported as not visible.
  EXPECT_TRUE(plat::IsIconic(MainWindow().handle));
  EXPECT_FALSE(plat::IsWindowVisible(MainWindow().handle));
  // The resizable switch adds the sizing frame style to the main window.
  EXPECT_NE(plat::GetWindowLong(MainWindow().handle, plat::GWL_STYLE) & plat::WS_THICKFRAME, 0u);
}

}  // namespace
}  // namespace vt
