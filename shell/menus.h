// The menus of the main window: the payload of a menu node, made and freed
// here for the object tree's menu root, and the menu tables built from the
// menu tree. The tables are not built yet: shell/menus_standin.cpp shows no
// menu.
#pragma once
#include <cstdint>

namespace vt {

struct ObjectNode;
struct WindowRecord;

inline constexpr int MENU_CAPTION_SIZE = 261;

struct MenuItemRecord {
  char* caption;  // MENU_CAPTION_SIZE-byte heap buffer
  uint8_t visible;
  uint16_t enabled;  // 256 at creation
  uint8_t checked;
  uint64_t commandId;
};

// Attaches a new menu item record to node and returns it: the caption is a
// copy of text cut at a character boundary to at most 260 bytes, the item
// visible, enabled 256, unchecked, command id 0. Null for a null node or
// after a reported allocation failure.
MenuItemRecord* AttachNameRecord(ObjectNode* node, const char* text);
// Frees a record made by AttachNameRecord with its caption (null: nothing).
void FreeNameRecord(MenuItemRecord* record);

// Builds the menu bar of the window from the menu folder (a resolved path;
// empty: the bar is removed) and attaches it: 0, or -1 after a report.
int32_t BuildMenuBar(const char* folder, WindowRecord* record);
// Shows the pop-up menu of menu table `table` at a screen position and
// returns the chosen command id, 0 when closed without a choice.
int64_t TrackPopupMenuOfTable(uint8_t table, int32_t x, int32_t y);
// Destroys every menu of the menu tables (shutdown).
void DestroyMenuTables();
// Destroys the menus of the menu-bar table (a window whose end ends the
// program).
void DestroyMenuBarHandles();

}  // namespace vt
