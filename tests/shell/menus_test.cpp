// The menu, cursor and tray commands through real script instructions (our
// writers) on the headless platform: the menu tree the commands make, the
// bar and pop-up tables built from it, the table's limit, the cursor's show
// count and shapes, and the tray icon with its clicks.
#include "desktop/menus.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/error_codes.h"
#include "common/frame_state.h"
#include "common/screen_state.h"
#include "common/window_record.h"
#include "desktop/cursor.h"
#include "desktop/screen_modes.h"
#include "desktop/tray.h"
#include "desktop/windows.h"
#include "layers/layer_record.h"
#include "platform/core/record.h"
#include "platform/desktop/cursor.h"
#include "platform/desktop/menus.h"
#include "platform/desktop/tray.h"
#include "platform/input/input.h"
#include "script/object_tree.h"
#include "tests/support/harness.h"
#include "tools/flow_writer.h"
#include "tools/menu_command_writer.h"

namespace vt {
namespace {

using tools::ExpressionBuilder;
using tools::FlowWriter;
using tools::MenuItemSetCall;
using tools::MenuQuery;

ExpressionBuilder X() { return ExpressionBuilder(); }
ExpressionBuilder I(int64_t v) { return ExpressionBuilder().Int(v); }
ExpressionBuilder T(const std::string& cp932) { return ExpressionBuilder().Text(cp932); }
ExpressionBuilder Ref(uint16_t variable) { return ExpressionBuilder().Var(variable, tools::SIGIL_BYTE_BACKQUOTE); }

// V + 19 is kept for the "not reached" check in ErrorsEndTheScript.
constexpr uint16_t V = 1000;  // integers V .. V + 19
constexpr uint16_t S = 1020;  // a text
constexpr uint16_t D = 1021;  // a decimal

class MenusTest : public testing::Test {
 public:
  void SetUp() override { Fresh(); }
  void TearDown() override { h_.reset(); }
  // Drops the harness and starts a new writer, so each case in a loop runs a script of its own;
  // every variable is declared first with a value (-1, "keep", -1.5) that shows whether a query
  // wrote to it.
  void Fresh() {
    h_.reset();
    h_ = std::make_unique<test::ScriptHarness>();
    w_ = FlowWriter();
    w_.Label("SYSTEM_START");
    for (uint16_t i = 0; i < 20; ++i) w_.DeclareInteger(X().Var(V + i), I(-1));
    w_.DeclareString(X().Var(S), T("keep"));
    w_.DeclareDecimal(X().Var(D), X().Double(-1.5));
  }
  // Appends the script's end before building, so commands written after Run are never part of the
  // script.
  void Run(int frames = 20) {
    w_.End();
    tools::ProjectDescription project = tools::MinimalProject();
    project.variableCount = 1100;
    tools::AddScript(project, 0, "script\\main.txt", w_.script());
    ASSERT_EQ(h_->Start(project), 0);
    h_->Run(frames);
  }
  // The main window, made as start-up makes it (the harness makes none).
  static void MakeMainWindow() {
    WindowRecord& main = MainWindow();
    NewWindowRecord(&main, 0);
    main.logicalWidth = 640;
    main.logicalHeight = 480;
    ResetWindowRecord(&main, "test");
    // 1 means the window was made; the menu bar needs its handle.
    ASSERT_EQ(CreateEngineWindow(&main, 1, "vantir-test", "test"), 1);
  }
  // An id of 0 writes no command id, as for folders.
  void Item(const std::string& path, const std::string& caption, int64_t order, int64_t id = 0) {
    MenuItemSetCall c;
    c.path = T(path);
    c.caption = T(caption);
    c.order = I(order);
    if (id != 0) c.commandId = I(id);
    tools::WriteMenuItemSet(w_, c);
  }
  void Get(uint16_t variable, const std::string& path, MenuQuery q) {
    tools::WriteMenuItemGet(w_, Ref(variable), T(path), q);
  }
  std::unique_ptr<test::ScriptHarness> h_;
  FlowWriter w_;
};

// One line per item: "text#id", or "---" for a separator (which is never marked grey), with "
// grey", " checked" and " >" added for a disabled, checked or submenu item, for example "More#0
// >".
std::vector<std::string> Describe(plat::MenuHandle menu) {
  std::vector<std::string> out;
  for (const plat::MenuItem& m : plat::GetMenuItems(menu)) {
    std::string d = m.separator ? "---" : m.text + "#" + std::to_string(m.id);
    if (m.grayed && !m.separator) d += " grey";
    if (m.checked) d += " checked";
    if (m.submenu != 0) d += " >";
    out.push_back(d);
  }
  return out;
}

// Items are listed by order, not by the order they were written: Next (1), Grey (3), the separator
// (4), More (5), Quit (9); Hidden (2) is left out since it was made invisible.
TEST_F(MenusTest, BarModelKeepsOrderAndStates) {
  Item("bar/", "bar", 1);
  Item("bar/quit", "Quit", 9, 3);
  Item("bar/next", "Next", 1, 1);
  Item("bar/hidden", "Hidden", 2, 4);
  MenuItemSetCall hide;
  hide.path = T("bar/hidden");
  hide.visible = I(0);
  tools::WriteMenuItemSet(w_, hide);
  Item("bar/grey", "Grey", 3, 5);
  MenuItemSetCall grey;
  grey.path = T("bar/grey");
  grey.enabled = I(0);
  grey.checked = I(1);
  tools::WriteMenuItemSet(w_, grey);
  // An empty caption makes the item a separator, and its child "Inner" appears in neither table.
  Item("bar/line/", "", 4);  // a separator, though it has a child
  Item("bar/line/inner", "Inner", 1, 8);
  Item("bar/more/", "More", 5);
  Item("bar/more/deep", "Deep", 1, 9);
  Run();
  ASSERT_TRUE(h_->Finished()) << ::testing::PrintToString(h_->ErrorCodes());
  MakeMainWindow();

  ASSERT_EQ(BuildMenuBar("M0/bar", &MainWindow()), 0);
  // Entry 0 of the bar table is the bar itself; the submenu of "More" takes entry 1.
  const plat::MenuHandle bar = g_menuTables[MENU_TABLE_BAR][0];
  EXPECT_EQ(plat::GetMenu(MainWindow().handle), bar);
  const std::vector<std::string> expected = {"Next#1", "Grey#5 grey checked", "---", "More#0 >", "Quit#3"};
  EXPECT_EQ(Describe(bar), expected);
  EXPECT_EQ(Describe(g_menuTables[MENU_TABLE_BAR][1]), std::vector<std::string>{"Deep#9"});
  // Deep (id 9) sits in More's submenu, yet it can be chosen through the bar.
  EXPECT_TRUE(plat::ChooseMenuBarItem(9));
  EXPECT_FALSE(plat::ChooseMenuBarItem(5)) << "grey items cannot be chosen";

  // The pop-up table: one item "MENUSET" whose submenu holds the folder.
  ASSERT_TRUE(BuildPopupTable(MENU_TABLE_POPUP, FindNodeByPath(g_menuRoot, "M0/bar", 1)));
  EXPECT_EQ(Describe(g_menuTables[MENU_TABLE_POPUP][0]), std::vector<std::string>{"MENUSET#1 >"});
  EXPECT_EQ(Describe(g_menuTables[MENU_TABLE_POPUP][1]), expected);
  // The scripted choice serves one pop-up only; the second track finds none and returns 0.
  plat::ScriptPopupChoice(3);
  EXPECT_EQ(TrackPopupMenuOfTable(MENU_TABLE_POPUP, 10, 20), 3);
  EXPECT_EQ(TrackPopupMenuOfTable(MENU_TABLE_POPUP, 10, 20), 0) << "closed without a choice";

  // An empty name removes the bar; a missing folder reports 101250.
  ASSERT_EQ(BuildMenuBar("", &MainWindow()), 0);
  EXPECT_EQ(plat::GetMenu(MainWindow().handle), 0u);
  // A failed build returns -1 instead of 0.
  EXPECT_EQ(BuildMenuBar("M0/none", &MainWindow()), -1);
  EXPECT_EQ(h_->ErrorCodes().back(), ERROR_NO_SUCH_LAYER);
}

TEST_F(MenusTest, FullTableKeepsTheOldBar) {
  // One frame only sets up the harness; the menu nodes are made below with CreateNode directly
  // (the last argument is 1 for the folders here and 0 for the leaves).
  Run(1);
  MakeMainWindow();
  ObjectNode* small = CreateNode(g_menuRoot, "M0/small", 1, 1);
  AttachNameRecord(small, "small");
  AttachNameRecord(CreateNode(g_menuRoot, "M0/small/a", 1, 0), "A");
  ASSERT_EQ(BuildMenuBar("M0/small", &MainWindow()), 0);
  const plat::MenuHandle old = plat::GetMenu(MainWindow().handle);
  ASSERT_NE(old, 0u);

  // 200 nested submenus: more than a table holds.
  std::string path = "M0/deep";
  AttachNameRecord(CreateNode(g_menuRoot, path.c_str(), 1, 1), "deep");
  for (int i = 0; i < 200; ++i) {
    path += "/s";
    AttachNameRecord(CreateNode(g_menuRoot, path.c_str(), 1, 1), "S");
  }
  AttachNameRecord(CreateNode(g_menuRoot, (path + "/leaf").c_str(), 1, 0), "leaf");
  // The failed build leaves the earlier bar on the window, with its one item unchanged.
  EXPECT_EQ(BuildMenuBar("M0/deep", &MainWindow()), -1);
  EXPECT_EQ(plat::GetMenu(MainWindow().handle), old);
  EXPECT_EQ(Describe(old), std::vector<std::string>{"A#0"});

  // 126 nested submenus fill entries 0..126 exactly.
  path = "M0/fits";
  AttachNameRecord(CreateNode(g_menuRoot, path.c_str(), 1, 1), "fits");
  for (int i = 0; i < 126; ++i) {
    path += "/s";
    AttachNameRecord(CreateNode(g_menuRoot, path.c_str(), 1, 1), "S");
  }
  AttachNameRecord(CreateNode(g_menuRoot, (path + "/leaf").c_str(), 1, 0), "leaf");
  EXPECT_EQ(BuildMenuBar("M0/fits", &MainWindow()), 0);
  EXPECT_NE(g_menuTables[MENU_TABLE_BAR][126], 0u);
  // The old bar's menu is gone once the new bar replaces it.
  EXPECT_FALSE(plat::IsMenu(old));
}

TEST_F(MenusTest, OrderArithmeticEnabledAndQueries) {
  Item("o", "O", 3);
  MenuItemSetCall sub;
  sub.path = T("o");
  sub.order = I(5);
  // Subtracting gives -2, which is held at 1; the plain set that follows stores -7 as given, so
  // only the arithmetic is held there.
  sub.orderOperator = 2;  // 3 - 5 is below 1
  tools::WriteMenuItemSet(w_, sub);
  Get(V, "o", MenuQuery::ORDER);
  MenuItemSetCall set;
  set.path = T("o");
  set.order = I(-7);
  tools::WriteMenuItemSet(w_, set);
  Get(V + 1, "o", MenuQuery::ORDER);
  MenuItemSetCall div;
  div.path = T("o");
  div.order = I(0);
  div.orderOperator = 4;
  tools::WriteMenuItemSet(w_, div);
  Get(V + 2, "o", MenuQuery::ORDER);
  Get(V + 3, "o", MenuQuery::ENABLED);
  Get(V + 4, "o", MenuQuery::VISIBLE);
  Get(V + 5, "o", MenuQuery::EXISTS);
  Get(V + 6, "missing", MenuQuery::EXISTS);
  Get(S, "o", MenuQuery::CAPTION);
  // An existence query may write into a decimal: the missing item turns -1.5 into 0.0, whereas
  // into a text it is an error (see ErrorsEndTheScript).
  tools::WriteMenuItemGet(w_, Ref(D), T("missing"), MenuQuery::EXISTS);
  MenuItemSetCall id;
  id.path = T("o");
  // 2^33 + 77 = 8589934669, beyond 32 bits; the ID query returns it in full.
  id.commandId = I(int64_t{1} << 33 | 77);
  tools::WriteMenuItemSet(w_, id);
  Get(V + 7, "o", MenuQuery::ID);
  // After the delete the EXISTS query gives 0 again.
  tools::WriteMenuItemDelete(w_, T("o"));
  Get(V + 8, "o", MenuQuery::EXISTS);
  Run();
  ASSERT_TRUE(h_->Finished()) << ::testing::PrintToString(h_->ErrorCodes());
  EXPECT_EQ(h_->Int(V), 1);
  EXPECT_EQ(h_->Int(V + 1), -7);
  EXPECT_EQ(h_->Int(V + 2), -7) << "divide by 0 leaves the order";
  EXPECT_EQ(h_->Int(V + 3), 256);
  EXPECT_EQ(h_->Int(V + 4), 1);
  EXPECT_EQ(h_->Int(V + 5), 1);
  EXPECT_EQ(h_->Int(V + 6), 0);
  EXPECT_EQ(h_->Text(S), "O");
  EXPECT_EQ(h_->Decimal(D), 0.0);
  EXPECT_EQ(h_->Int(V + 7), int64_t{1} << 33 | 77);
  EXPECT_EQ(h_->Int(V + 8), 0);
}

TEST_F(MenusTest, ErrorsEndTheScript) {
  struct Case {
    const char* name;
    std::function<void(MenusTest*)> write;
    int32_t code;
  };
  // Each case writes one faulty command; the script must stop there with exactly that one error
  // code and a quit request.
  const Case cases[] = {
      {"a new item without a caption",
       [](MenusTest* t) {
         MenuItemSetCall c;
         c.path = T("x");
         c.order = I(1);
         tools::WriteMenuItemSet(t->w_, c);
       },
       ERROR_NEW_MENU_ITEM_WITHOUT_CAPTION},
      {"a new item without an order",
       [](MenusTest* t) {
         MenuItemSetCall c;
         c.path = T("x");
         c.caption = T("X");
         tools::WriteMenuItemSet(t->w_, c);
       },
       ERROR_NEW_LAYER_WITHOUT_ORDER},
      {"a missing parent folder", [](MenusTest* t) { t->Item("none/x", "X", 1); }, ERROR_NO_FOLDER},
      {"existence into a text",
       [](MenusTest* t) {
         t->Item("x", "X", 1);
         t->Get(S, "x", MenuQuery::EXISTS);
       },
       ERROR_ELEMENT_TYPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    c.write(this);
    // Still -1 afterwards shows the script stopped at the faulty command.
    w_.Let(X().Var(V + 19), I(1));  // not reached
    Run();
    EXPECT_EQ(h_->ErrorCodes(), std::vector<int32_t>{c.code});
    EXPECT_TRUE(h_->QuitRequested());
    EXPECT_EQ(h_->Int(V + 19), -1);
  }
}

TEST_F(MenusTest, CaptionsAreCutOnACharacter) {
  // 259 bytes and a two-byte character: the character does not fit.
  const std::string caption = std::string(259, 'a') + "\x82\xa0";
  Item("long", caption, 1);
  Get(S, "long", MenuQuery::CAPTION);
  Run();
  // 261 bytes in all: the cut falls inside the last character, which is dropped whole instead of
  // leaving half of it.
  EXPECT_EQ(h_->Text(S), std::string(259, 'a'));
}

TEST_F(MenusTest, PopupCommandAsksForThePopupAtTheCursor) {
  Item("p/", "p", 1);
  Item("p/a", "A", 1, 42);
  tools::WritePopupMenu(w_, T("M0/p"), 2);  // not exactly 1: nothing
  tools::WritePopupMenu(w_, T("M0/none"));  // no folder: nothing
  w_.WaitFrames(I(1));
  tools::WritePopupMenu(w_, T("M0/p"));
  // After the first frame nothing is asked yet: the two calls before the wait asked for nothing,
  // and the valid call comes only after it.
  Run(1);
  EXPECT_EQ(g_popupRequest, 0);
  plat::SetCursorPos(300, 200);
  g_drawnOffsetX = 50;  // the letterbox's margin does not move the pop-up
  g_drawnOffsetY = 20;
  h_->Run(5);
  EXPECT_EQ(g_popupRequest, MENU_TABLE_POPUP);
  EXPECT_EQ(g_popupX, 300);
  EXPECT_EQ(g_popupY, 200);
  // Entry 0 of the pop-up table is the "MENUSET" item, so the folder's own items are in entry 1.
  EXPECT_EQ(Describe(g_menuTables[MENU_TABLE_POPUP][1]), std::vector<std::string>{"A#42"});
}

class CursorTrayTest : public MenusTest {
 protected:
  // A layer "c" of the size given, filled with one colour.
  static void Layer(const char* path, int32_t w, int32_t h) {
    LayerRecord* r = CreateLayer(path, w, h, 5);
    ASSERT_NE(r, nullptr);
  }
};

// The platform's ShowCursor record gives the direction and the count after the call: hiding twice
// counts down once, and showing while shown does not count up.
TEST_F(CursorTrayTest, ModesCountShowsAndHidesOnce) {
  struct Case {
    const char* name;
    std::vector<int64_t> modes;
    std::vector<std::string> counts;  // ShowCursor records after the frames
    uint8_t shown;
  };
  const Case cases[] = {
      {"0 then 2: one hide, one show", {0, 2}, {"hide -1", "show 0"}, 1},
      {"0 twice: one hide", {0, 0}, {"hide -1"}, 0},
      {"2 while shown: nothing", {2}, {}, 1},
      {"0 then 1: shown again", {0, 1}, {"hide -1", "show 0"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    for (int64_t m : c.modes) {
      tools::CursorCall call;
      call.mode = I(m);
      tools::WriteCursor(w_, call);
      w_.WaitFrames(I(1));
    }
    Run(1);
    // The test applies the pending cursor request itself after the first frame and after each of
    // the ten frames.
    ApplyCursorRequest();
    for (int i = 0; i < 10; ++i) {
      h_->RunFrame();
      ApplyCursorRequest();
    }
    std::vector<std::string> counts;
    for (const auto& call : plat::RecordedCalls())
      if (call.what == "ShowCursor") counts.push_back(call.detail);
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(g_cursorShown.load(), c.shown);
  }
}

TEST_F(CursorTrayTest, ShapesAndLayerCursors) {
  Run(1);
  const struct {
    int64_t shape;
    plat::SystemCursor expected;
  } shapes[] = {{1, plat::SystemCursor::IBEAM}, {4, plat::SystemCursor::UP_ARROW}, {11, plat::SystemCursor::HAND},
                {13, plat::SystemCursor::HELP}, {0, plat::SystemCursor::ARROW},    {14, plat::SystemCursor::ARROW},
                {-3, plat::SystemCursor::ARROW}};
  // Shape numbers with no cursor of their own (0, 14, -3) give the arrow.
  for (const auto& s : shapes) EXPECT_EQ(SystemCursorOfShape(s.shape), s.expected) << s.shape;

  // A 24 x 16 layer, so only the 24 x 16 request below fits it.
  Layer("c", 24, 16);
  // A size other than the layer's: the box and no cursor.
  EXPECT_EQ(MakeCursorFromLayer(static_cast<LayerRecord*>(FindNodeByPath(g_layerRoot, "c", 1)->payload), 32, 32, 0, 0),
            0u);
  EXPECT_EQ(plat::CountRecorded("MessageBox"), 1u);
  plat::CursorHandle made =
      MakeCursorFromLayer(static_cast<LayerRecord*>(FindNodeByPath(g_layerRoot, "c", 1)->payload), 24, 16, 3, 4);
  EXPECT_NE(made, 0u);
  // A failed cursor creation also shows the message box and gives 0.
  plat::ScriptCursorCreationFailure(true);
  EXPECT_EQ(MakeCursorFromLayer(static_cast<LayerRecord*>(FindNodeByPath(g_layerRoot, "c", 1)->payload), 24, 16, 3, 4),
            0u);
  EXPECT_EQ(plat::CountRecorded("MessageBox"), 2u);
}

TEST_F(CursorTrayTest, CursorCommandMovesAndSetsShapes) {
  tools::CursorCall shape;
  shape.shape = I(11);
  tools::WriteCursor(w_, shape);
  tools::CursorCall layer;
  layer.layer = T("cur");
  layer.hotX = I(0x10002);  // 16 bits: 2
  layer.hotY = I(5);
  // The cursor's layer does not exist, so this call sets no layer cursor; g_layerCursor is still 0
  // at the end.
  tools::WriteCursor(w_, layer);  // no such layer yet: nothing
  w_.WaitFrames(I(1));
  tools::CursorCall move;
  move.x = I(100);
  move.y = I(50);
  // The delay is stored as the auto-hide delay checked below.
  move.delay = I(900);
  tools::WriteCursor(w_, move);
  Run(1);
  // The picture is drawn at twice its size, 10 pixels from the left and 20
  // from the top: the script's position is moved by that margin but not
  // scaled.
  g_drawnWidth = 1280;
  g_drawnHeight = 960;
  g_drawnOffsetX = 10;
  g_drawnOffsetY = 20;
  h_->Run(10);
  ASSERT_TRUE(h_->Finished()) << ::testing::PrintToString(h_->ErrorCodes());
  std::vector<std::string> moves;
  for (const auto& c : plat::RecordedCalls())
    if (c.what == "MoveCursor") moves.push_back(c.detail);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].substr(0, 4), "110 ");
  // 100 + 10 and 50 + 20: only the margin is added, although the picture is 1280 wide for a
  // 640-wide screen.
  EXPECT_EQ(moves[1], "110 70");
  EXPECT_EQ(g_cursorAutoHideDelay, 900);
  // The window's own cursor position stays in script pixels.
  EXPECT_EQ(MainWindow().cursorX, 100);
  EXPECT_EQ(MainWindow().cursorY, 50);
  EXPECT_NE(g_classCursor, 0u);
  EXPECT_EQ(plat::CurrentCursor(), g_classCursor);
  EXPECT_EQ(g_layerCursor, 0u);
}

TEST_F(CursorTrayTest, TrayIconTable) {
  struct Case {
    const char* name;
    int32_t side;  // 0: no layer
    bool trayAvailable;
    bool shown;
    bool picture;
    size_t boxes;
  };
  // A layer icon must be 16 x 16: a 32 x 32 one shows the message box and falls back to the
  // program icon without pixels, and with no tray nothing is shown.
  const Case cases[] = {
      {"program icon", 0, true, true, false, 0},
      {"16 x 16 layer", 16, true, true, true, 0},
      {"32 x 32 layer: the box and the program icon", 32, true, true, false, 1},
      {"no tray", 0, false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    plat::ScriptTrayAvailable(c.trayAvailable);
    Item("t/", "t", 1);
    Item("t/open", "Open", 1, 77);
    // The layer for the icon is made in the test between the first frame and the icon command.
    w_.WaitFrames(I(1));  // the icon's layer is made meanwhile
    tools::TrayIconCall call;
    call.on = I(1);
    // 126 + 2 + 2 = 130 bytes, more than the tip holds.
    call.tip = T(std::string(126, 'x') + "\x82\xa0" + "zz");
    call.menu = T("M0/t");
    if (c.side != 0) call.layer = T("icon/");
    tools::WriteTrayIcon(w_, call);
    Run(1);
    MakeMainWindow();
    if (c.side != 0) {
      // The script's "icon/" is found here under the main window as "W0/icon".
      LayerRecord* r = CreateLayer("W0/icon", c.side, c.side, 5);
      ASSERT_NE(r, nullptr);
    }
    h_->Run(10);
    plat::TrayIcon icon;
    EXPECT_EQ(plat::ShownTrayIcon(&icon), c.shown);
    EXPECT_EQ(g_trayShown, c.shown ? 1 : 0);
    EXPECT_EQ(plat::CountRecorded("MessageBox"), c.boxes);
    if (!c.shown) continue;
    EXPECT_EQ(icon.pixels.empty(), !c.picture);
    // The tip holds 127 bytes: the two-byte character across the 127th
    // is left out whole.
    EXPECT_EQ(icon.tip, std::string(126, 'x'));
    EXPECT_EQ(icon.id, TRAY_ICON_ID);
    // A right click asks for the tray menu's pop-up, at the cursor whatever
    // the letterbox's margin.
    plat::SetCursorPos(300, 200);
    g_drawnOffsetX = 50;
    g_drawnOffsetY = 20;
    // 1 means the click was for this icon and was handled; the pop-up itself is shown by a later
    // frame through g_popupRequest.
    EXPECT_EQ(OnTrayNotify(TRAY_ICON_ID, plat::WM_RBUTTONUP), 1);
    EXPECT_EQ(g_popupRequest, MENU_TABLE_TRAY);
    EXPECT_EQ(g_popupX, 300);
    EXPECT_EQ(g_popupY, 200);
    EXPECT_EQ(Describe(g_menuTables[MENU_TABLE_TRAY][1]), std::vector<std::string>{"Open#77"});
    EXPECT_EQ(OnTrayNotify(99, plat::WM_RBUTTONUP), 0) << "another icon";
    // Removing the icon also clears g_trayShown.
    RemoveTrayIcon();
    EXPECT_FALSE(plat::ShownTrayIcon(nullptr));
    EXPECT_EQ(g_trayShown, 0);
  }
}

}  // namespace
}  // namespace vt
