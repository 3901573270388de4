// The menu bar's strip: items laid out from their texts' widths, the item
// under a point, and a native window's point or rectangle split between the
// strip and the client area the engine sees.
#include "platform/desktop/menu_bar_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/desktop/menus.h"

namespace plat {
namespace {

constexpr int32_t P = MENU_BAR_ITEM_PADDING;
constexpr int32_t H = MENU_BAR_HEIGHT;

TEST(MenuBarLayoutTest, ItemsLieSideBySideAndAPointHitsTheOneUnderIt) {
  // "ゲーム" 36 pixels wide, a separator, an item 20 wide.
  const std::vector<MenuBarCell> cells = LayOutMenuBar({{36, false}, {0, true}, {20, false}});
  const std::vector<MenuBarCell> expected = {{0, 36 + 2 * P, false},
                                             {36 + 2 * P, MENU_BAR_SEPARATOR_WIDTH, true},
                                             {36 + 2 * P + MENU_BAR_SEPARATOR_WIDTH, 20 + 2 * P, false}};
  EXPECT_EQ(cells, expected);
  EXPECT_TRUE(LayOutMenuBar({}).empty());

  const int32_t third = expected[2].left;
  struct Case {
    int32_t x, y, hit;
  } cases[] = {
      {0, 0, 0},                    // the first item's corner
      {36 + 2 * P - 1, H - 1, 0},   // its last pixel
      {36 + 2 * P, 5, -1},          // on the separator
      {third, 5, 2},                // the third item
      {third + 20 + 2 * P, 5, -1},  // past the last item
      {10, H, -1},                  // below the strip: the client area
      {10, -1, -1},                 // above the window
      {-1, 5, -1},                  // left of it
  };
  for (const Case& c : cases) EXPECT_EQ(HitMenuBar(cells, c.x, c.y, H), c.hit) << c.x << "," << c.y;
  EXPECT_EQ(HitMenuBar(cells, 5, 5, 0), -1) << "no strip, no item";
}

TEST(MenuBarLayoutTest, TheStripLiesAboveTheClientAreaOutsideIt) {
  struct Case {
    int32_t y, strip;
    WindowPoint point;
  } cases[] = {
      {0, H, {true, 7, 0}},  // the strip's top row
      {H - 1, H, {true, 7, H - 1}},
      {H, H, {false, 7, 0}},  // the client's first row
      {H + 100, H, {false, 7, 100}},
      {-3, H, {false, 7, -3 - H}},  // a captured drag above the window stays the client's
      {0, 0, {false, 7, 0}},        // no bar: all client
      {5, 0, {false, 7, 5}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitWindowPoint(7, c.y, c.strip), c.point) << c.y << " strip " << c.strip;

  const Rect client{100, 50, 740, 530};
  EXPECT_EQ(NativeRectOfClient(client, H), (Rect{100, 50 - H, 740, 530}));
  EXPECT_EQ(NativeRectOfClient(client, 0), client);
  EXPECT_EQ(ClientHeightOfNative(480 + H, H), 480);
  EXPECT_EQ(ClientHeightOfNative(480, 0), 480);
  EXPECT_EQ(ClientHeightOfNative(H - 5, H), 0) << "a window smaller than its strip has no client";
}

}  // namespace
}  // namespace plat
