// The menus of the main window: for now the payload of a menu node, made
// and freed here for the object tree's menu root.
#pragma once
#include <cstdint>

namespace vt {

struct ObjectNode;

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

}  // namespace vt
