// The menus of the engine: the payload of a menu node (made and freed here
// for the object tree's menu root), the script commands that set, delete
// and read menu items and open a pop-up menu, and the three menu tables
// built from the menu tree: the main window's menu bar (on the menu host in
// full screen), the pop-up menu and the tray icon's menu. A chosen item's
// id comes back as WM_COMMAND.
#pragma once
#include <cstdint>

#include "platform/desktop/menus.h"

namespace vt {

struct ObjectNode;
struct WindowRecord;

inline constexpr uint8_t SLOT_MENU_ITEM_SET = 63;
inline constexpr uint8_t SLOT_POPUP_MENU = 64;
inline constexpr uint8_t SLOT_MENU_ITEM_DELETE = 65;
inline constexpr uint8_t SLOT_MENU_ITEM_GET = 66;

inline constexpr int MENU_CAPTION_SIZE = 261;
inline constexpr int16_t MENU_ITEM_ENABLED = 256;  // the enabled value of a new item

struct MenuItemRecord {
  char* caption;  // MENU_CAPTION_SIZE-byte heap buffer; empty: a separator
  uint8_t visible;
  int16_t enabled;  // 0 grey; MENU_ITEM_ENABLED at creation
  uint8_t checked;
  uint64_t commandId;  // the low 32 bits reach the menus
};

// The menu tables: the bar, the pop-up and the tray menu.
inline constexpr uint8_t MENU_TABLE_BAR = 0;
inline constexpr uint8_t MENU_TABLE_POPUP = 1;
inline constexpr uint8_t MENU_TABLE_TRAY = 2;
inline constexpr int MENU_TABLE_COUNT = 3;
inline constexpr int MENU_TABLE_SIZE = 128;
// A table holds at most this many menus (entries 0..126 are filled).
inline constexpr int MENU_TABLE_LIMIT = 127;
// The one item of a pop-up's top menu, whose submenu is shown.
inline constexpr uint32_t POPUP_TOP_ITEM_ID = 1;

// Entry 0 of a table is its top menu; the submenus follow in the order they
// were made.
extern plat::MenuHandle g_menuTables[MENU_TABLE_COUNT][MENU_TABLE_SIZE];
extern int32_t g_menuCounter;

// Attaches a new menu item record to node and returns it: the caption is a
// copy of text cut at a character boundary to at most 260 bytes, the item
// visible, enabled 256, unchecked, command id 0. Null for a null node or
// after a reported allocation failure.
MenuItemRecord* AttachNameRecord(ObjectNode* node, const char* text);
// Frees a record made by AttachNameRecord with its caption (null: nothing).
void FreeNameRecord(MenuItemRecord* record);

// Builds the menu bar of a window from the menu folder named (under the
// menu root) and attaches it: 0, or -1 after reporting 101250 for a missing
// folder, or when the folder holds more menus than a table takes (the bar
// shown before stays). An empty name removes the bar.
int32_t BuildMenuBar(const char* folderName, WindowRecord* window);
// Appends the visible children of folder to menu k = g_menuCounter of a
// table (counting it), submenus recursively: 0, or -1 when the table is
// full.
int32_t InsertMenuItems(uint8_t table, ObjectNode* folder);
// Destroys every menu of a table and empties it.
void DestroyMenuTable(uint8_t table);
// Shows a menu as a window's bar (on the menu host in full screen).
void AttachMenuBar(WindowRecord* window, plat::MenuHandle menu);
// Builds a pop-up table (the pop-up or the tray menu) from a folder: a top
// menu with one item whose submenu holds the folder's items. False when the
// table is full (it is then empty).
bool BuildPopupTable(uint8_t table, ObjectNode* folder);

// Asks the end of this frame to show a pop-up table (MENU_TABLE_POPUP or
// MENU_TABLE_TRAY) at the cursor.
void RequestPopupAtCursor(uint8_t table);

int32_t CmdMenuItemSet();
int32_t CmdPopupMenu();
int32_t CmdMenuItemDelete();
int32_t CmdMenuItemGet();

// Shows the pop-up menu of a table at a screen position and returns the
// chosen command id, 0 when closed without a choice.
int64_t TrackPopupMenuOfTable(uint8_t table, int32_t x, int32_t y);
// Destroys every menu of the three tables (shutdown).
void DestroyMenuTables();
// Destroys the menus of the menu-bar table (the main window's end).
void DestroyMenuBarHandles();

void ResetMenus();

}  // namespace vt
