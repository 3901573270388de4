// Menus: menu handles holding items (a text, an id, grey, checked, a
// separator, a submenu), a window's menu bar, and pop-up menus that run
// until an item is chosen or they are closed. Texts are CP932, with '&'
// before the letter that chooses an item from the keyboard.
//
// The shared part keeps the menus; the real back end draws the pop-ups
// with the dialog kit in a borderless window on top of everything and runs
// them modally, and draws a window's bar as a strip above its client area
// (outside it), whose items open their menus as such pop-ups; the headless
// one records them and answers the choice a test or the input script gave.
// A bar choice posts WM_COMMAND with the item's id to the window that
// carries the bar.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/messages.h"

namespace plat {

using MenuHandle = uint32_t;  // 0 = none

// The height of a window's menu bar in pixels (the desktop's metric).
inline constexpr int32_t MENU_BAR_HEIGHT = 20;

struct MenuItem {
  std::string text;  // CP932; empty for a separator
  uint32_t id = 0;
  bool separator = false;
  bool grayed = false;  // shown grey, cannot be chosen
  bool checked = false;
  MenuHandle submenu = 0;
};

// A new empty menu (0 when none can be made).
MenuHandle CreateMenu();
// Frees one menu (not its submenus); a bar that shows it loses it. False
// for an unknown handle.
bool DestroyMenu(MenuHandle menu);
bool IsMenu(MenuHandle menu);
// Inserts an item before position (at the end when past it); false for an
// unknown menu or submenu.
bool InsertMenuItem(MenuHandle menu, uint32_t position, const MenuItem& item);
// The items of a menu (empty for an unknown one).
std::vector<MenuItem> GetMenuItems(MenuHandle menu);

// Sets a window's menu bar (0 removes it); false for an unknown window or
// menu.
bool SetMenu(WindowHandle window, MenuHandle menu);
MenuHandle GetMenu(WindowHandle window);
// Shows the bar again after its menus changed.
void DrawMenuBar(WindowHandle window);

// Runs a pop-up menu at a screen position (main thread): the id of the
// item chosen, 0 when it was closed without a choice.
uint32_t TrackPopupMenu(MenuHandle menu, int32_t x, int32_t y, WindowHandle owner);

// Chooses the item of a bar that has this id (an item not grey, found in
// the bar's menus): WM_COMMAND goes to the bar's window. False when no bar
// holds such an item.
bool ChooseMenuBarItem(uint32_t id);

// Headless only: the next pop-up chooses the item of this id (0: closes
// without a choice); an id the menu does not hold, or a grey one, closes it.
void ScriptPopupChoice(uint32_t id);

void ResetMenus();

}  // namespace plat
