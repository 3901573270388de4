// Where a menu bar's items lie and what a point of a window with a bar
// falls on. The real back end draws a window's bar as a strip of
// MENU_BAR_HEIGHT pixels above the client area and outside it: the native
// window is the strip and the client area below, while the engine sees
// only the client area (its size, its origin, its mouse coordinates). In
// full screen the bar is laid over the top of the client area instead. The
// arithmetic is kept here, pure, so that it is tested without a display.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/desktop/windows.h"

namespace plat {

// Room on each side of an item's text, and the width of a separator.
inline constexpr int32_t MENU_BAR_ITEM_PADDING = 8;
inline constexpr int32_t MENU_BAR_SEPARATOR_WIDTH = 8;

// What the layout needs of one of the bar's items.
struct MenuBarEntrySize {
  int32_t textWidth = 0;  // pixels, the '&' left out
  bool separator = false;
};

// One item's place across the strip.
struct MenuBarCell {
  int32_t left = 0;
  int32_t width = 0;
  bool separator = false;
  bool operator==(const MenuBarCell&) const = default;
};

// The items from left to right, each its text's width plus the padding on
// both sides (a separator a fixed gap). Items past the window's right edge
// are laid out all the same and simply not seen.
std::vector<MenuBarCell> LayOutMenuBar(const std::vector<MenuBarEntrySize>& entries);

// The item at (x, y) of a strip of this height: its index, or -1 outside
// the strip, on a separator or past the last item.
int32_t HitMenuBar(const std::vector<MenuBarCell>& cells, int32_t x, int32_t y, int32_t stripHeight);

// A point of the native window: on the strip (its own coordinates) or in
// the client area (client coordinates).
struct WindowPoint {
  bool onStrip = false;
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const WindowPoint&) const = default;
};
WindowPoint SplitWindowPoint(int32_t x, int32_t y, int32_t stripHeight);

// The native window's rectangle for a client rectangle (screen
// coordinates) under a strip, and the client's size in a native window of
// this size (never negative).
Rect NativeRectOfClient(const Rect& client, int32_t stripHeight);
int32_t ClientHeightOfNative(int32_t nativeHeight, int32_t stripHeight);

}  // namespace plat
