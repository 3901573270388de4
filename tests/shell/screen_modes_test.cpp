// The screen modes on the headless platform: the drawn size of every scale
// mode, the search for a full-screen display mode, full screen entered and
// left (refused, without the exact mode, while maximised) and the menu
// host shown by the cursor in full screen.
#include "desktop/screen_modes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/drawn_size.h"
#include "common/engine_settings.h"
#include "common/error_codes.h"
#include "common/errors.h"
#include "common/render_flags.h"
#include "common/screen_state.h"
#include "common/window_record.h"
#include "desktop/menus.h"
#include "desktop/windows.h"
#include "platform/core/record.h"
#include "platform/desktop/display.h"
#include "platform/desktop/menus.h"
#include "platform/desktop/windows.h"
#include "platform/desktop/windows_backend.h"
#include "platform/input/input.h"
#include "script/object_tree.h"
#include "shell/startup.h"
#include "shell/tree_roots.h"
#include "tests/shell/shell_fixture.h"

namespace vt {
namespace {

TEST(DrawnSizeTest, EveryScaleModeOnAClient) {
  struct Case {
    const char* name;
    int32_t lw, lh, cw, ch, mode;
    bool maximized;
    int32_t w, h;
    uint8_t kind;
  };
  const Case cases[] = {
      {"fit: the whole height", 800, 600, 1920, 1080, SCALE_FIT, false, 1440, 1080, FIT_CLIENT_HEIGHT},
      {"fit: the whole width", 800, 600, 1000, 1080, SCALE_FIT, false, 1000, 750, FIT_CLIENT_WIDTH},
      {"cover overflows the desktop", 800, 600, 1920, 1080, SCALE_COVER, false, 1920, 1440, FIT_CLIENT_WIDTH},
      {"cover of a tall client", 800, 600, 1000, 1080, SCALE_COVER, false, 1440, 1080, FIT_CLIENT_HEIGHT},
      {"stretch", 800, 600, 1920, 1080, SCALE_STRETCH, false, 1920, 1080, FIT_STRETCHED},
      {"original", 800, 600, 1920, 1080, SCALE_ORIGINAL, false, 800, 600, FIT_UNSCALED},
      {"original larger than the desktop", 2560, 1440, 1920, 1080, SCALE_ORIGINAL, false, 1920, 1080, FIT_UNSCALED},
      {"maximised always fits", 800, 600, 1920, 1080, SCALE_STRETCH, true, 1440, 1080, FIT_CLIENT_HEIGHT},
      {"a logical side of 0 counts as 1", 0, 0, 640, 480, SCALE_FIT, false, 480, 480, FIT_CLIENT_HEIGHT},
  };
  for (const Case& c : cases) {
    DrawnSizeInput in;
    in.logicalWidth = c.lw;
    in.logicalHeight = c.lh;
    in.clientWidth = c.cw;
    in.clientHeight = c.ch;
    in.scaleMode = c.mode;
    in.maximized = c.maximized;
    in.desktopWidth = 1920;
    in.desktopHeight = 1080;
    int32_t w = -1;
    int32_t h = -1;
    uint8_t kind = 99;
    ASSERT_TRUE(DrawnSizeFor(in, &w, &h, &kind)) << c.name;
    EXPECT_EQ(w, c.w) << c.name;
    EXPECT_EQ(h, c.h) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
  }
  DrawnSizeInput unknown;
  unknown.scaleMode = 7;
  int32_t w = 5, h = 6;
  uint8_t kind = 1;
  EXPECT_FALSE(DrawnSizeFor(unknown, &w, &h, &kind));
  EXPECT_EQ(w, 5);
}

TEST(DisplayModeSearchTest, SameRatioSmallestThatHoldsTheScript) {
  auto mode = [](int32_t w, int32_t h, int32_t bits = 32) { return plat::DisplayMode{w, h, bits, 60}; };
  const std::vector<plat::DisplayMode> modes = {mode(1920, 1080), mode(1366, 768), mode(1280, 720),    mode(854, 480),
                                                mode(1024, 768),  mode(640, 480),  mode(1280, 720, 16)};
  plat::DisplayMode chosen;
  // r = 1777: 1280 x 720 qualifies, 854 x 480 (1779) and 1366 x 768 (1778)
  // do not, nor the 4:3 modes.
  ASSERT_TRUE(ChooseDisplayMode(modes, 1920, 1080, 640, 480, 32, &chosen));
  EXPECT_EQ(chosen.width, 1280);
  EXPECT_EQ(chosen.height, 720);
  // A script larger than every mode of the ratio but the desktop's.
  ASSERT_TRUE(ChooseDisplayMode(modes, 1920, 1080, 1400, 800, 32, &chosen));
  EXPECT_EQ(chosen.width, 1920);
  // Another depth, a script larger than all, no desktop height: none.
  EXPECT_FALSE(ChooseDisplayMode(modes, 1920, 1080, 640, 480, 24, &chosen));
  EXPECT_FALSE(ChooseDisplayMode(modes, 1920, 1080, 2000, 1200, 32, &chosen));
  EXPECT_FALSE(ChooseDisplayMode(modes, 1920, 0, 640, 480, 32, &chosen));

  // Only the first 10000 modes are looked at.
  std::vector<plat::DisplayMode> many(DISPLAY_MODE_LIMIT, mode(4000, 1000));  // another ratio
  many.push_back(mode(800, 600));
  EXPECT_FALSE(ChooseDisplayMode(many, 1600, 1200, 640, 480, 32, &chosen));
  many.insert(many.begin(), mode(1024, 768));
  ASSERT_TRUE(ChooseDisplayMode(many, 1600, 1200, 640, 480, 32, &chosen));
  EXPECT_EQ(chosen.width, 1024);
}

class ScreenModesTest : public test::ShellTest {
 protected:
  void SetUp() override {
    test::ShellTest::SetUp();
    g_fullScreenDepth = 32;
    WindowRecord& main = MainWindow();
    NewWindowRecord(&main, 0);
    main.logicalWidth = 640;
    main.logicalHeight = 480;
    ResetWindowRecord(&main, "test");
    ASSERT_EQ(CreateEngineWindow(&main, 1, "vantir-test", "test"), 1);
    g_windowSlots[0] = 1;
    g_clientWidth = g_drawnWidth = 640;
    g_clientHeight = g_drawnHeight = 480;
    ASSERT_EQ(ResizeFrameBuffer(), 0);
    CreateTreeRoots();
    CreateMenuHostWindow();
    plat::ClearRecorded();
  }
  static std::vector<std::string> Recorded(const std::string& what) {
    std::vector<std::string> out;
    for (const auto& call : plat::RecordedCalls())
      if (call.what == what) out.push_back(call.detail);
    return out;
  }
  static std::string Handle() { return std::to_string(MainWindow().handle); }
};

TEST_F(ScreenModesTest, DrawnSizeTheBufferCannotTakeKeepsTheOldOne) {
  // A cover of a tall script on a wide client: 1920 wide, 1920 x 9000 / 1000
  // = 17280 high, more than a frame buffer may be.
  g_scaleMode = SCALE_COVER;
  uint32_t* const kept = g_frameBuffer;
  EXPECT_EQ(ComputeDrawnSize(1000, 9000, 1920, 1080), ERROR_OUT_OF_MEMORY);
  EXPECT_EQ(g_drawnWidth, 640);
  EXPECT_EQ(g_drawnHeight, 480);
  EXPECT_EQ(g_frameBuffer, kept);
  // The same script fitted is drawn.
  g_scaleMode = SCALE_FIT;
  EXPECT_EQ(ComputeDrawnSize(1000, 9000, 1920, 1080), 0);
  EXPECT_EQ(g_drawnWidth, 120);
  EXPECT_EQ(g_drawnHeight, 1080);
  EXPECT_EQ(g_fitKind, FIT_CLIENT_HEIGHT);
}

TEST_F(ScreenModesTest, FullScreenOverTheDesktopAndBack) {
  EXPECT_EQ(SetScreenMode(0), 0);  // already windowed
  EXPECT_EQ(SetScreenMode(1), 1);
  EXPECT_EQ(g_fullScreen, 1);
  EXPECT_EQ(g_clientWidth, 1920);
  EXPECT_EQ(g_clientHeight, 1080);
  EXPECT_EQ(g_drawnWidth, 1440);  // fitted
  EXPECT_EQ(g_drawnHeight, 1080);
  EXPECT_EQ(Recorded("EnterWindowFullScreen"), std::vector<std::string>{Handle() + " desktop"});
  EXPECT_NE(GetWindowStyle(MainWindow().handle) & plat::WS_POPUP, 0u);
  EXPECT_EQ(GetWindowStyle(MainWindow().handle) & plat::WS_CAPTION, 0u);
  EXPECT_EQ(Recorded("MoveCursor").back(), "960 540");  // the display's centre
  EXPECT_EQ(SetScreenMode(1), 0);

  EXPECT_EQ(SetScreenMode(0), 1);
  EXPECT_EQ(g_fullScreen, 0);
  EXPECT_EQ(g_clientWidth, 640);
  EXPECT_EQ(g_drawnWidth, 640);
  EXPECT_EQ(g_drawnHeight, 480);
  EXPECT_EQ(Recorded("LeaveWindowFullScreen").size(), 1u);
  EXPECT_NE(GetWindowStyle(MainWindow().handle) & plat::WS_CAPTION, 0u);
  EXPECT_EQ(GetWindowStyle(MainWindow().handle) & plat::WS_POPUP, 0u);
}

TEST_F(ScreenModesTest, DisplayModeChangeSwitchesOnlyWhenAsked) {
  plat::ScriptDisplayModes({{1920, 1080, 32, 60}, {1366, 768, 32, 60}, {1280, 720, 32, 60}, {854, 480, 32, 60}});
  // Without the setting the modes are not looked at.
  ASSERT_EQ(SetScreenMode(1), 1);
  EXPECT_EQ(g_clientWidth, 1920);
  SetScreenMode(0);
  plat::ClearRecorded();

  g_displayModeChange = 1;
  ASSERT_EQ(SetScreenMode(1), 1);
  EXPECT_EQ(g_fullScreen, 1);
  EXPECT_EQ(g_clientWidth, 1280);
  EXPECT_EQ(g_clientHeight, 720);
  EXPECT_EQ(g_drawnWidth, 960);
  EXPECT_EQ(g_drawnHeight, 720);
  EXPECT_EQ(Recorded("EnterWindowFullScreen"), std::vector<std::string>{Handle() + " 1280x720x32"});
}

TEST_F(ScreenModesTest, FailedFullScreenFallsBackToTheWindow) {
  struct Case {
    const char* name;
    bool refused;
    std::vector<plat::DisplayMode> modes;
    size_t boxes;
    int32_t error;
  };
  const Case cases[] = {
      // No mode of 32 bits: the client stays the desktop's size, which the
      // display has in 16 bits only.
      {"no exact mode", false, {{1920, 1080, 16, 60}, {1280, 720, 16, 60}}, 1, 0},
      {"refused", true, {}, 0, ERROR_DISPLAY_MODE_REFUSED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetErrorReporter();
    plat::ClearRecorded();
    g_displayModeChange = 1;
    g_gpuPresent = 1;  // a Direct3D drawing method: the device follows mode changes
    g_deviceResetRequest = 0;
    plat::ScriptFullScreenRefused(c.refused);
    plat::ScriptDisplayModes(c.modes);
    EXPECT_EQ(SetScreenMode(1), 1);
    EXPECT_EQ(g_fullScreen, 0);
    // The window stays as it was: the device needs no re-creation.
    EXPECT_EQ(g_deviceResetRequest, 0);
    EXPECT_NE(GetWindowStyle(MainWindow().handle) & plat::WS_CAPTION, 0u);
    EXPECT_EQ(g_clientWidth, 640);  // the window at its logical size again
    EXPECT_EQ(g_drawnHeight, 480);
    EXPECT_EQ(plat::CountRecorded("MessageBox"), c.boxes);
    if (c.boxes != 0) {
      EXPECT_NE(Recorded("MessageBox").front().find("1920 x 1080"), std::string::npos)
          << Recorded("MessageBox").front();
    }
    const std::vector<ErrorReport>& reports = ErrorReports();
    if (c.error != 0) {
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].code, c.error);
      EXPECT_EQ(reports[0].quitFlag, 0);
    } else {
      EXPECT_TRUE(reports.empty());
    }
    // The window is usable again: full screen over the desktop works.
    plat::ScriptFullScreenRefused(false);
    g_displayModeChange = 0;
    EXPECT_EQ(SetScreenMode(1), 1);
    EXPECT_EQ(g_fullScreen, 1);
    SetScreenMode(0);
    g_gpuPresent = 0;
  }
  // A mode change that succeeds does ask for a new device.
  g_gpuPresent = 1;
  g_displayModeChange = 1;
  plat::ScriptDisplayModes({{1920, 1080, 32, 60}, {1280, 720, 32, 60}});
  ASSERT_EQ(SetScreenMode(1), 1);
  EXPECT_EQ(g_fullScreen, 1);
  EXPECT_EQ(g_deviceResetRequest, 1);
}

TEST_F(ScreenModesTest, LeavingFullScreenWhileMaximisedRestoresInTheWorkArea) {
  ASSERT_EQ(SetScreenMode(1), 1);
  g_maximized = 1;
  plat::ClearRecorded();
  ASSERT_EQ(SetScreenMode(0), 1);
  EXPECT_EQ(g_maximized, 0);
  plat::Rect work;
  ASSERT_TRUE(plat::GetWorkArea(&work));
  const int32_t x = work.left + (work.Width() - 640) / 2;
  const int32_t y = work.top + (work.Height() - 480) / 2;
  plat::Rect r;
  ASSERT_TRUE(plat::GetWindowRect(MainWindow().handle, &r));
  EXPECT_EQ(r.left, x);
  EXPECT_EQ(r.top, y);
  // The restore is posted: the window ends restored, not maximised.
  bool restorePosted = false;
  for (const std::string& d : Recorded("PostMessage"))
    if (d.find("id=" + std::to_string(plat::WM_SYSCOMMAND) + " w=" + std::to_string(plat::SC_RESTORE)) !=
        std::string::npos)
      restorePosted = true;
  EXPECT_TRUE(restorePosted);
}

TEST_F(ScreenModesTest, MenuHostFollowsTheCursorInFullScreen) {
  const plat::WindowHandle host = g_menuHostWindow;
  ASSERT_NE(host, 0u);
  // The host belongs to the main window: its bar is drawn over the main
  // window's top.
  EXPECT_EQ(plat::detail::OwnerWindow(host), MainWindow().handle);
  // Windowed: the first frame hides the host that counts as shown.
  EXPECT_EQ(g_menuHostShown, 1);
  UpdateFullScreenMenuBar();
  EXPECT_EQ(g_menuHostShown, 0);

  // A bar for full screen: the host carries it.
  ObjectNode* folder = CreateNode(g_menuRoot, "M0/bar", 1, 1);
  ASSERT_NE(folder, nullptr);
  AttachNameRecord(folder, "bar");
  ObjectNode* item = CreateNode(g_menuRoot, "M0/bar/quit", 1, 0);
  AttachNameRecord(item, "quit")->commandId = 7;
  std::snprintf(MainWindow().menuFolder, sizeof MainWindow().menuFolder, "M0/bar");
  ASSERT_EQ(SetScreenMode(1), 1);
  EXPECT_NE(plat::GetMenu(host), 0u);
  EXPECT_EQ(plat::GetMenu(MainWindow().handle), 0u);

  struct Step {
    int32_t cursorY;
    uint8_t shown;
  };
  // The band is g_menuBarHeight pixels: the host shows inside it only.
  const Step steps[] = {{g_menuBarHeight + 5, 0}, {0, 1}, {g_menuBarHeight - 1, 1}, {g_menuBarHeight, 0}};
  for (const Step& s : steps) {
    MainWindow().cursorY = s.cursorY;
    int32_t sx = 100;
    int32_t sy = s.cursorY;
    int32_t ox = 0;
    int32_t oy = 0;
    plat::ScreenToClient(MainWindow().handle, &ox, &oy);
    plat::SetCursorPos(sx - ox, sy - oy);
    UpdateFullScreenMenuBar();
    EXPECT_EQ(g_menuHostShown, s.shown) << s.cursorY;
    EXPECT_EQ(plat::IsWindowVisible(host), s.shown != 0) << s.cursorY;
  }
  // Back in the window, the bar is the window's again.
  ASSERT_EQ(SetScreenMode(0), 1);
  EXPECT_NE(plat::GetMenu(MainWindow().handle), 0u);
}

}  // namespace
}  // namespace vt
