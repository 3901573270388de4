// The menu commands: set a menu item (made under the menu root when it is
// new), delete one with everything below it, write one fact about an item
// into a variable, and open a pop-up menu of a folder at the cursor at the
// end of the frame. They read their arguments and work on the menu tree and
// tables (desktop/menus.h).
#pragma once
#include <cstdint>

namespace vt {

inline constexpr uint8_t SLOT_MENU_ITEM_SET = 63;
inline constexpr uint8_t SLOT_POPUP_MENU = 64;
inline constexpr uint8_t SLOT_MENU_ITEM_DELETE = 65;
inline constexpr uint8_t SLOT_MENU_ITEM_GET = 66;

int32_t CmdMenuItemSet();
int32_t CmdPopupMenu();
int32_t CmdMenuItemDelete();
int32_t CmdMenuItemGet();

}  // namespace vt
