/*
 * Pure geometry for a menu bar strip: laying out item cells left to right, hit-testing them, and
 * converting between the native window, which includes the strip, and the client area below it.
 */
#include "platform/desktop/menu_bar_layout.h"

#include <algorithm>

namespace plat {

std::vector<MenuBarCell> LayOutMenuBar(const std::vector<MenuBarEntrySize>& entries) {
  std::vector<MenuBarCell> cells;
  cells.reserve(entries.size());
  int32_t left = 0;
  for (const MenuBarEntrySize& e : entries) {
    MenuBarCell c;
    c.left = left;
    c.separator = e.separator;
    // A negative text width counts as 0; text 40 pixels wide gives a cell 56 wide, and the next
    // cell starts 56 further right.
    c.width = e.separator ? MENU_BAR_SEPARATOR_WIDTH : std::max(e.textWidth, 0) + 2 * MENU_BAR_ITEM_PADDING;
    left += c.width;
    cells.push_back(c);
  }
  return cells;
}

int32_t HitMenuBar(const std::vector<MenuBarCell>& cells, int32_t x, int32_t y, int32_t stripHeight) {
  if (y < 0 || y >= stripHeight) return -1;
  for (size_t i = 0; i < cells.size(); ++i) {
    const MenuBarCell& c = cells[i];
    // Cells follow one another from 0 without gaps, so the first match is the only one; a hit on a
    // separator gives -1.
    if (x >= c.left && x < c.left + c.width) return c.separator ? -1 : static_cast<int32_t>(i);
  }
  return -1;
}

WindowPoint SplitWindowPoint(int32_t x, int32_t y, int32_t stripHeight) {
  // A strip height of 0 or less means there is no strip: every point is in the client area and y
  // stays as it is.
  if (stripHeight > 0 && y >= 0 && y < stripHeight) return {true, x, y};
  // With a 20-pixel strip, native y 30 becomes client y 10.
  return {false, x, y - std::max(stripHeight, 0)};
}

Rect NativeRectOfClient(const Rect& client, int32_t stripHeight) {
  const int32_t strip = std::max(stripHeight, 0);
  return {client.left, client.top - strip, client.right, client.bottom};
}

int32_t ClientHeightOfNative(int32_t nativeHeight, int32_t stripHeight) {
  // Clamped so that a native window shorter than the strip gives a client height of 0.
  return std::max(nativeHeight - std::max(stripHeight, 0), 0);
}

}  // namespace plat
