// The engine's windows and their procedure on the headless platform: the
// close modes, the sizing geometry, the messages' notes, drops, the drag
// layer and the synchronous geometry of maximise and restore.
#include "platform/desktop/windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/engine_settings.h"
#include "common/frame_state.h"
#include "common/globals.h"
#include "common/screen_state.h"
#include "data/project_config.h"
#include "desktop/input.h"
#include "desktop/window_notices.h"
#include "desktop/windows.h"
#include "layers/layer_record.h"
#include "platform/core/record.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/display.h"
#include "platform/desktop/drops.h"
#include "platform/desktop/window_events.h"
#include "platform/files/files.h"
#include "platform/text/cp932.h"
#include "script/object_tree.h"
#include "tests/shell/shell_fixture.h"

namespace vt {
namespace {

class WindowsTest : public test::ShellTest {
 protected:
  // Window id with a logical size, made as start-up makes it.
  WindowRecord& Make(int id, int32_t width, int32_t height) {
    WindowRecord& w = g_windows[id];
    NewWindowRecord(&w, id);
    w.logicalWidth = width;
    w.logicalHeight = height;
    ResetWindowRecord(&w, "test");
    EXPECT_EQ(CreateEngineWindow(&w, 1, "vantir-test", "test"), 1);
    g_windowSlots[id] = 1;
    if (id == 0) {
      g_clientWidth = g_drawnWidth = width;
      g_clientHeight = g_drawnHeight = height;
    }
    return w;
  }
  static size_t Boxes() { return plat::CountRecorded("MessageBox"); }
  static size_t QuitsPosted() { return plat::CountRecorded("PostQuitMessage"); }
};

TEST_F(WindowsTest, RecordsStartAsTheirWindowsExpect) {
  WindowRecord& main = g_windows[0];
  WindowRecord& sub = g_windows[2];
  main.visible = 0;  // as the project configuration set it
  NewWindowRecord(&sub, 2);
  sub.logicalWidth = 320;
  sub.logicalHeight = 200;
  ResetWindowRecord(&main, "main");
  ResetWindowRecord(&sub, "sub");
  EXPECT_EQ(main.visible, 0);
  EXPECT_EQ(sub.visible, 1);
  EXPECT_EQ(main.allowMaximize, 1);
  EXPECT_EQ(sub.allowMaximize, 0);
  EXPECT_EQ(sub.allowMinimize, 1);
  EXPECT_EQ(sub.closeMode, CLOSE_CONFIRM);
  EXPECT_EQ(sub.alpha, 256);
  EXPECT_STREQ(sub.title, "sub");
  EXPECT_EQ(sub.bitmapInfo.size, 40u);
  EXPECT_EQ(sub.bitmapInfo.width, 320);
  EXPECT_EQ(sub.bitmapInfo.height, 200);
  EXPECT_EQ(sub.bitmapInfo.planes, 1);
  EXPECT_EQ(sub.bitmapInfo.bitCount, 32);
  EXPECT_EQ(sub.bitmapInfo.compression, 0u);
  // A title longer than the field is cut on a character, never inside one.
  std::string longTitle(258, 'a');
  longTitle += "\x82\xa0";  // one two-byte character over the 259 bytes
  ResetWindowRecord(&sub, longTitle.c_str());
  EXPECT_EQ(std::string(sub.title), std::string(258, 'a'));
}

TEST_F(WindowsTest, MainWindowIsCentredInTheWorkAreaWithItsMenuItem) {
  g_projectConfig.mainWindowMode = 1;
  WindowRecord& main = Make(0, 800, 600);
  plat::Rect client;
  ASSERT_TRUE(plat::GetClientRect(main.handle, &client));
  EXPECT_EQ(client.Width(), 800);
  EXPECT_EQ(client.Height(), 600);
  plat::Rect window;
  ASSERT_TRUE(plat::GetWindowRect(main.handle, &window));
  // The window's top-left corner at the centred point of the 1920 x 1080
  // desktop.
  EXPECT_EQ(window.left, 960 - 400);
  EXPECT_EQ(window.top, 540 - 300);
  EXPECT_FALSE(plat::IsWindowVisible(main.handle));
  EXPECT_EQ(plat::CountRecorded("InsertSystemMenuItem"), 1u);
  EXPECT_EQ(plat::CountRecorded("DragAcceptFiles"), 1u);
  const uint32_t style = GetWindowStyle(main.handle);
  EXPECT_NE(style & plat::WS_CAPTION, 0u);
  EXPECT_EQ(style & plat::WS_THICKFRAME, 0u);
  int32_t ex = 0, ey = 0;
  GetFrameExtra(main.handle, &ex, &ey);
  EXPECT_EQ(ex, 6);
  EXPECT_EQ(ey, 29);
  // Mode 0: a pop-up without a frame.
  plat::DestroyWindow(main.handle);
  g_projectConfig.mainWindowMode = 0;
  WindowRecord& popup = Make(0, 800, 600);
  GetFrameExtra(popup.handle, &ex, &ey);
  EXPECT_EQ(ex, 0);
  EXPECT_EQ(ey, 0);
  EXPECT_NE(GetWindowStyle(popup.handle) & plat::WS_POPUP, 0u);
}

TEST_F(WindowsTest, FailedCreationReturnsZero) {
  plat::ScriptWindowCreationFailure(true);
  WindowRecord& w = g_windows[0];
  NewWindowRecord(&w, 0);
  EXPECT_EQ(CreateEngineWindow(&w, 1, "c", "t"), 0);
  EXPECT_EQ(w.handle, 0u);
}

TEST_F(WindowsTest, CloseBoxFollowsTheCloseMode) {
  struct Case {
    uint8_t mode;
    int answer;  // the confirmation's answer (asked in CLOSE_CONFIRM only)
    bool boxShown, noticed, quitFlag, closed, loopEnds;
  };
  const Case cases[] = {
      {CLOSE_REPORT, plat::IDYES, false, true, false, false, false},
      {CLOSE_CONFIRM, plat::IDNO, true, false, false, false, false},
      {CLOSE_CONFIRM, plat::IDYES, true, false, true, true, true},
      {CLOSE_QUIT, plat::IDNO, false, false, true, true, true},
      {CLOSE_WINDOW_ONLY, plat::IDNO, false, false, false, true, false},
      {7, plat::IDNO, false, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " answer " << c.answer);
    ResetEngine();
    WindowRecord& main = Make(0, 640, 480);
    const plat::WindowHandle handle = main.handle;
    main.closeMode = c.mode;
    plat::ScriptMessageBoxAnswer(c.answer);
    plat::ClearRecorded();
    plat::DeliverWindowEvent(plat::NativeEvent{.kind = plat::NativeEventKind::CLOSE_BOX});
    EXPECT_EQ(Boxes(), c.boxShown ? 1u : 0u);
    EXPECT_EQ(g_closeNotice, c.noticed ? 1 : 0);
    EXPECT_EQ(g_quitRequested.load(), c.quitFlag ? 1 : 0);
    EXPECT_EQ(plat::IsWindow(handle), !c.closed);
    EXPECT_EQ(g_windowSlots[0], c.closed ? -1 : 1);
    EXPECT_EQ(QuitsPosted(), c.loopEnds ? 1u : 0u);
    EXPECT_EQ(g_framesSuspended.load(), 0);  // only while the box is up
    if (c.closed) {
      EXPECT_EQ(main.handle, 0u);
      EXPECT_EQ(main.active, 0);
    }
  }
}

TEST_F(WindowsTest, ConfirmationSuspendsTheFramesOnlyWhileItIsUp) {
  WindowRecord& main = Make(0, 640, 480);
  main.closeMode = CLOSE_CONFIRM;
  plat::ScriptMessageBoxAnswer(plat::IDNO);
  EXPECT_EQ(OnSysCommand(&main, plat::SC_CLOSE), 0);
  const std::vector<plat::RecordedCall> calls = plat::RecordedCalls();
  bool asked = false;
  for (const plat::RecordedCall& call : calls) {
    if (call.what != "MessageBox") continue;
    asked = true;
    EXPECT_NE(call.detail.find("終了します。よろしいですか？"), std::string::npos) << call.detail;
  }
  EXPECT_TRUE(asked);
  EXPECT_EQ(g_framesSuspended.load(), 0);
}

TEST_F(WindowsTest, SubWindowInWindowOnlyModeClosesAlone) {
  Make(0, 640, 480);
  for (const uint8_t mode : {CLOSE_WINDOW_ONLY, CLOSE_QUIT}) {
    SCOPED_TRACE(int(mode));
    plat::ClearRecorded();
    WindowRecord& sub = Make(1, 320, 240);
    sub.closeMode = mode;
    plat::SendMessage(sub.handle, plat::WM_SYSCOMMAND, plat::SC_CLOSE, 0);
    EXPECT_EQ(sub.handle, 0u);
    EXPECT_EQ(g_windowSlots[1], -1);
    EXPECT_EQ(QuitsPosted(), mode == CLOSE_WINDOW_ONLY ? 0u : 1u);
  }
}

TEST_F(WindowsTest, MessagesLeaveTheirNotes) {
  WindowRecord& main = Make(0, 640, 480);
  const plat::WindowHandle h = main.handle;
  EXPECT_EQ(plat::SendMessage(h, plat::WM_KEYDOWN, 0x41, 0), 0);
  EXPECT_EQ(g_lastKeyDown, 0x41);
  plat::SendMessage(h, plat::WM_RBUTTONDOWN, 0, 0);
  EXPECT_EQ(g_lastMouseButton, 2);
  plat::SendMessage(h, plat::WM_MBUTTONDOWN, 0, 0);
  EXPECT_EQ(g_lastMouseButton, 4);
  plat::SendMessage(h, plat::WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(g_lastMouseButton, 1);
  plat::SendMessage(h, plat::WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(g_mouseMoved.load(), 0x80);
  plat::SendMessage(h, plat::WM_MOUSEWHEEL, static_cast<uint64_t>(static_cast<uint16_t>(-240)) << 16, 0);
  EXPECT_EQ(g_wheelDelta.load(), -240);
  plat::SendMessage(h, plat::WM_COMMAND, 0x12345, 0);
  EXPECT_EQ(g_lastMenuCommand, 0x2345);
  plat::SendMessage(h, plat::WM_ACTIVATE, plat::WA_ACTIVE, 0);
  EXPECT_EQ(main.active, 1);
  plat::SendMessage(h, plat::WM_ACTIVATE, plat::WA_INACTIVE, 0);
  EXPECT_EQ(main.active, 0);
  // The system-menu item: its number is the menu command.
  EXPECT_EQ(plat::SendMessage(h, plat::WM_SYSCOMMAND, MENU_ITEM_INITIAL_SIZE, 0), 0);
  EXPECT_EQ(g_lastMenuCommand, MENU_ITEM_INITIAL_SIZE);
  // A new record forgets the mouse-move and wheel notes.
  NewWindowRecord(&g_windows[3], 3);
  EXPECT_EQ(g_mouseMoved.load(), 0);
  EXPECT_EQ(g_wheelDelta.load(), 0);
}

TEST_F(WindowsTest, AltAndF10NeverReachTheWindowMenu) {
  WindowRecord& main = Make(0, 640, 480);
  // The platform maps them to WM_SYSKEYDOWN, and the procedure swallows it.
  for (const uint32_t key : {plat::VK_MENU, plat::VK_F10}) {
    const auto routed = plat::MessagesForEvent(
        plat::NativeEvent{.kind = plat::NativeEventKind::KEY_DOWN, .virtualKey = key}, main.handle, {});
    ASSERT_EQ(routed.size(), 1u);
    EXPECT_EQ(routed[0].message.id, plat::WM_SYSKEYDOWN);
    EXPECT_EQ(EngineWindowProc(main.handle, plat::WM_SYSKEYDOWN, key, 0), 0);
  }
  EXPECT_EQ(g_lastKeyDown, 0);
}

TEST_F(WindowsTest, ScreensaverAndMinimiseFollowTheirSwitches) {
  WindowRecord& main = Make(0, 640, 480);
  g_screensaverAllowed = 0;
  EXPECT_EQ(OnSysCommand(&main, plat::SC_SCREENSAVE), 0);
  g_screensaverAllowed = 1;
  EXPECT_EQ(OnSysCommand(&main, plat::SC_SCREENSAVE), 1);
  // A minimise the window manager made is undone when the script forbids it.
  main.allowMinimize = 0;
  plat::DeliverWindowEvent(plat::NativeEvent{.kind = plat::NativeEventKind::MINIMIZED});
  EXPECT_EQ(g_minimizeNotice, 1);
  EXPECT_EQ(plat::CountRecorded("UndoShowState"), 1u);
  EXPECT_FALSE(plat::IsIconic(main.handle));
  main.allowMinimize = 1;
  plat::DeliverWindowEvent(plat::NativeEvent{.kind = plat::NativeEventKind::MINIMIZED});
  EXPECT_EQ(plat::CountRecorded("UndoShowState"), 1u);
  EXPECT_TRUE(plat::IsIconic(main.handle));
}

TEST_F(WindowsTest, SizingKeepsTheScriptRatio) {
  // A 4:3 script, frame extra (16, 39); the dragged window rectangles.
  struct Case {
    uint64_t edge;
    plat::Rect in, out;
  };
  // 800 x 600 client: window 816 x 639 at (100, 100).
  const plat::Rect wider{100, 100, 100 + 16 + 900, 100 + 39 + 600};   // dW < 0: width grew
  const plat::Rect taller{100, 100, 100 + 16 + 800, 100 + 39 + 700};  // dW > 0: height grew
  const Case cases[] = {
      // Dragging the right edge moves the bottom: 900 wide is 675 high.
      {plat::WMSZ_RIGHT, wider, {100, 100, 1016, 100 + 39 + 675}},
      {plat::WMSZ_LEFT, wider, {100, 100, 1016, 814}},
      // Dragging the bottom edge moves the right: 700 high is 933 wide.
      {plat::WMSZ_BOTTOM, taller, {100, 100, 100 + 16 + 933, 839}},
      {plat::WMSZ_TOP, taller, {100, 100, 1049, 839}},
      {plat::WMSZ_TOPLEFT, taller, {100 - 133, 100, 916, 839}},
      {plat::WMSZ_TOPLEFT, wider, {100, 100 - 75, 1016, 739}},
      {plat::WMSZ_TOPRIGHT, taller, {100, 100, 1049, 839}},
      {plat::WMSZ_TOPRIGHT, wider, {100, 25, 1016, 739}},
      {plat::WMSZ_BOTTOMLEFT, taller, {-33, 100, 916, 839}},
      {plat::WMSZ_BOTTOMLEFT, wider, {100, 100, 1016, 814}},
      {plat::WMSZ_BOTTOMRIGHT, taller, {100, 100, 1049, 839}},
      {plat::WMSZ_BOTTOMRIGHT, wider, {100, 100, 1016, 814}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "edge " << c.edge << " right " << c.in.right);
    plat::Rect r = c.in;
    KeepSizingRatio(c.edge, 800, 600, 16, 39, &r);
    EXPECT_EQ(r, c.out);
  }
  // A height of 0 counts as the ratio 1.
  plat::Rect square{0, 0, 300, 200};
  KeepSizingRatio(plat::WMSZ_RIGHT, 640, 0, 0, 0, &square);
  EXPECT_EQ(square.bottom, 300);
}

TEST_F(WindowsTest, TrackSizesOnTheDesktop) {
  TrackSizes t{};
  // 800 x 600 on 1920 x 1080: the largest 4:3 client is 1440 x 1080.
  ASSERT_TRUE(ComputeTrackSizes(800, 600, 1920, 1080, 16, 39, &t));
  EXPECT_EQ(t.minX, 16 + 200);
  EXPECT_EQ(t.minY, 39 + 150);
  EXPECT_EQ(t.maxX, 16 + 1440);
  EXPECT_EQ(t.maxY, 39 + 1080);
  // A tall script is limited by the desktop's width.
  ASSERT_TRUE(ComputeTrackSizes(600, 1600, 1920, 1080, 0, 0, &t));
  EXPECT_EQ(t.maxY, 405);  // trunc(1080 x 0.375)
  EXPECT_FALSE(ComputeTrackSizes(800, 600, 1920, 1080, -1, 39, &t));

  // Through the procedure, with the headless frame of a fixed window.
  g_projectConfig.mainWindowMode = 1;
  WindowRecord& main = Make(0, 800, 600);
  plat::MinMaxInfo info;
  plat::SendMessage(main.handle, plat::WM_GETMINMAXINFO, 0, reinterpret_cast<int64_t>(&info));
  EXPECT_EQ(info.maxTrackX, 6 + 1440);
  EXPECT_EQ(info.maxTrackY, 29 + 1080);
  // No reallocation on a query: the frame buffer stays where it is.
  ASSERT_EQ(ResizeFrameBuffer(), 0);
  const uint32_t* before = g_frameBuffer;
  plat::SendMessage(main.handle, plat::WM_GETMINMAXINFO, 0, reinterpret_cast<int64_t>(&info));
  EXPECT_EQ(g_frameBuffer, before);
}

TEST_F(WindowsTest, WindowManagerResizeKeepsTheRatio) {
  g_projectConfig.resizable = 1;
  WindowRecord& main = Make(0, 800, 600);
  ASSERT_EQ(ResizeFrameBuffer(), 0);
  plat::Rect client;
  plat::GetClientRect(main.handle, &client);
  // The window manager made the client 1000 x 600: the width follows 4:3.
  plat::DeliverWindowEvent(plat::NativeEvent{.kind = plat::NativeEventKind::RESIZED, .x = 1000, .y = 600});
  ASSERT_TRUE(plat::GetClientRect(main.handle, &client));
  EXPECT_EQ(client.Width(), 800);
  EXPECT_EQ(client.Height(), 600);
  plat::DeliverWindowEvent(plat::NativeEvent{.kind = plat::NativeEventKind::RESIZED, .x = 1200, .y = 1000});
  ASSERT_TRUE(plat::GetClientRect(main.handle, &client));
  EXPECT_EQ(client.Width(), 1200);
  EXPECT_EQ(client.Height(), 900);
  EXPECT_EQ(g_clientWidth, 1200);
  EXPECT_EQ(g_drawnHeight, 900);
  EXPECT_GE(g_frameBufferBytes, size_t{1200} * 900 * 4);
  // Our own change comes back from the window manager: nothing happens.
  const size_t moves = plat::CountRecorded("MoveWindow");
  plat::DeliverWindowEvent(plat::NativeEvent{.kind = plat::NativeEventKind::RESIZED, .x = 1200, .y = 900});
  EXPECT_EQ(plat::CountRecorded("MoveWindow"), moves);
}

TEST_F(WindowsTest, MaximiseAndRestoreComeBackToTheSameWindow) {
  WindowRecord& main = Make(0, 640, 480);
  plat::Rect before;
  plat::GetWindowRect(main.handle, &before);
  plat::SendMessage(main.handle, plat::WM_SYSCOMMAND, plat::SC_MAXIMIZE, 0);
  EXPECT_EQ(g_maximizeNotice, 1);
  EXPECT_EQ(g_maximized, 1);
  EXPECT_TRUE(plat::IsZoomed(main.handle));
  // Maximised to the desktop with a sizing frame; the drawn size fills it.
  EXPECT_EQ(g_clientWidth, 1920);
  EXPECT_EQ(g_clientHeight, 1080);
  EXPECT_EQ(g_savedClientWidth, 640);
  EXPECT_NE(GetWindowStyle(main.handle) & plat::WS_THICKFRAME, 0u);
  plat::SendMessage(main.handle, plat::WM_SYSCOMMAND, plat::SC_RESTORE, 0);
  EXPECT_EQ(g_maximized, 0);
  EXPECT_EQ(g_restorePending, 0);
  EXPECT_EQ(g_clientWidth, 640);
  EXPECT_EQ(g_clientHeight, 480);
  EXPECT_EQ(GetWindowStyle(main.handle) & plat::WS_THICKFRAME, 0u);
  plat::Rect after;
  plat::GetWindowRect(main.handle, &after);
  EXPECT_EQ(after, before);
  // A sub window may not maximise unless the script allows it: noticed only.
  WindowRecord& sub = Make(2, 320, 240);
  EXPECT_EQ(OnSysCommand(&sub, plat::SC_MAXIMIZE), 0);
  EXPECT_EQ(g_maximizeNotice, 3);
  EXPECT_FALSE(plat::IsZoomed(sub.handle));
}

TEST_F(WindowsTest, CaptionDoubleClickIsReportedOrLeftToTheSystem) {
  WindowRecord& main = Make(0, 640, 480);
  g_captionDoubleClickReport = 1;
  g_maximized = 1;
  EXPECT_EQ(OnCaptionDoubleClick(&main), 1);
  EXPECT_EQ(g_captionDoubleClickNotice, 0);  // maximised: nothing
  g_maximized = 0;
  EXPECT_EQ(OnCaptionDoubleClick(&main), 1);
  EXPECT_EQ(g_captionDoubleClickNotice, 1);
  g_captionDoubleClickReport = 0;
  EXPECT_EQ(OnCaptionDoubleClick(&main), 0);
  EXPECT_EQ(g_desktopRedrawCountdown.load(), 1);
}

TEST_F(WindowsTest, DroppedFilesKeepTheirNamesAndMarkFolders) {
  test::ProjectFolder folder;
  const std::string drive = test::DriveFolder(folder.path());  // ends in '\'
  folder.WriteHostFile("a.png", "x");
  folder.WriteHostFile("sub/x", "x");
  // A folder whose name fills the 520 bytes: its '\' still fits.
  const std::string outer(200, 'A');
  const std::string middle(200, 'B');
  ASSERT_LT(drive.size(), 110u);
  const std::string inner(520 - drive.size() - 402, 'C');
  folder.WriteHostFile(outer + "/" + middle + "/" + inner + "/x", "x");
  const std::string longName = drive + outer + "\\" + middle + "\\" + inner;
  ASSERT_EQ(longName.size(), 520u);
  WindowRecord& main = Make(0, 640, 480);
  ASSERT_TRUE(plat::PostDroppedFiles(main.handle, {drive + "a.png", drive + "sub", longName}));
  plat::Message m;
  ASSERT_TRUE(plat::PeekMessage(&m, true));
  plat::DispatchMessage(m);
  ASSERT_EQ(DroppedFileCount(), 3);
  char name[600];
  ASSERT_TRUE(CopyDroppedFileName(0, name, sizeof name));
  EXPECT_EQ(std::string(name), drive + "a.png");
  ASSERT_TRUE(CopyDroppedFileName(1, name, sizeof name));
  EXPECT_EQ(std::string(name), drive + "sub\\");
  ASSERT_TRUE(CopyDroppedFileName(2, name, sizeof name));
  EXPECT_EQ(std::string(name), longName + "\\");
  // The drop is finished: its names are gone from the platform.
  EXPECT_EQ(plat::DragQueryFile(static_cast<plat::DropHandle>(m.wParam), plat::DROP_COUNT, nullptr, 0), 0u);
}

TEST_F(WindowsTest, MoreThan65536DroppedNamesKeepTheFirst65536) {
  WindowRecord& main = Make(0, 640, 480);
  std::vector<std::string> names(65537);
  for (size_t i = 0; i < names.size(); ++i) names[i] = "Z:\\nowhere\\" + std::to_string(i);
  ASSERT_TRUE(plat::PostDroppedFiles(main.handle, names));
  plat::Message m;
  ASSERT_TRUE(plat::PeekMessage(&m, true));
  plat::DispatchMessage(m);
  ASSERT_EQ(DroppedFileCount(), 65536);
  char name[64];
  ASSERT_TRUE(CopyDroppedFileName(65535, name, sizeof name));
  EXPECT_STREQ(name, "Z:\\nowhere\\65535");
}

TEST_F(WindowsTest, DragLayerStartsADragOnlyOverAColouredPixel) {
  WindowRecord& main = Make(0, 640, 480);
  // A 4 x 2 layer at (1, 1) under a parent at (10, 20).
  LayerRecord parent{};
  parent.x = 10;
  parent.y = 20;
  LayerRecord layer{};
  layer.x = 1;
  layer.y = 1;
  layer.width = 4;
  layer.height = 2;
  std::vector<uint8_t> pixels(4 * 4 * 3, 0);
  pixels[(1 * 4 + 2) * 4 + 1] = 1;    // pixel (2, 1): green 1
  pixels[(0 * 4 + 0) * 4 + 3] = 255;  // pixel (0, 0): black, opaque
  layer.pixels = pixels.data();
  ObjectNode parentNode{};
  parentNode.payload = &parent;
  ObjectNode node{};
  node.payload = &layer;
  node.parent = &parentNode;
  g_dragLayer = &node;
  g_dragLayerRecord = &layer;
  g_dragLayerSet = 1;
  // The layer's own size bounds the cursor first, then its absolute place
  // (11, 21); so only the layer at the window's top-left can be hit.
  parent.x = parent.y = 0;
  layer.x = layer.y = 0;
  struct Case {
    int32_t x, y;
    bool drag;
  };
  const Case cases[] = {{2, 1, true}, {0, 0, false}, {1, 1, false}, {4, 1, false}, {-1, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    g_dragRequestWindow.store(0);
    main.cursorX = c.x;
    main.cursorY = c.y;
    plat::SendMessage(main.handle, plat::WM_LBUTTONDOWN, 0, plat::PackPoint(7, 9));
    EXPECT_EQ(g_lastMouseButton, 1);
    EXPECT_EQ(g_dragRequestWindow.load(), c.drag ? 1 : 0);
    if (c.drag) {
      EXPECT_EQ(g_dragRequestPosition.load(), plat::PackPoint(7, 9));
    }
  }
  // Moved by its parent, the same pixel lies outside the layer's own size.
  parent.x = 10;
  g_dragRequestWindow.store(0);
  main.cursorX = 12;
  main.cursorY = 1;
  plat::SendMessage(main.handle, plat::WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(g_dragRequestWindow.load(), 0);
}

TEST_F(WindowsTest, RequestedDragMovesTheWindowFromThePressOnTheScreen) {
  WindowRecord& main = Make(0, 640, 480);
  // The client origin on the screen.
  int32_t originX = 0;
  int32_t originY = 0;
  plat::ScreenToClient(main.handle, &originX, &originY);
  originX = -originX;
  originY = -originY;
  g_dragRequestWindow.store(1);
  g_dragRequestPosition.store(plat::PackPoint(7, 9));
  plat::ClearRecorded();
  PollInput();
  plat::Message m;
  while (plat::PeekMessage(&m, true)) plat::DispatchMessage(m);
  ASSERT_EQ(plat::CountRecorded("MoveWithPointer"), 1u);
  for (const plat::RecordedCall& call : plat::RecordedCalls()) {
    if (call.what != "MoveWithPointer") continue;
    EXPECT_EQ(call.detail,
              std::to_string(main.handle) + " from=" + std::to_string(originX + 7) + "," + std::to_string(originY + 9));
  }
  // A press on another part of the frame moves nothing.
  plat::DefWindowProc(main.handle, plat::WM_NCLBUTTONDOWN, 0, plat::PackPoint(7, 9));
  EXPECT_EQ(plat::CountRecorded("MoveWithPointer"), 1u);
}

TEST_F(WindowsTest, MenuHostIgnoresItsCloseAndKeepsCommands) {
  const plat::WindowHandle host = plat::CreateWindow(plat::WindowCreateParams{});
  plat::SetWindowProc(host, MenuHostWindowProc);
  plat::SendMessage(host, plat::WM_COMMAND, 0x10042, 0);
  EXPECT_EQ(g_lastMenuCommand, 0x42);
  plat::SendMessage(host, plat::WM_SYSCOMMAND, plat::SC_CLOSE, 0);
  EXPECT_TRUE(plat::IsWindow(host));
}

}  // namespace
}  // namespace vt
