/*
 * Menu items are nodes under g_menuRoot, each carrying a MenuItemRecord payload; the set, delete
 * and get commands edit and read those records. A build turns a folder into platform menus kept in
 * a table. Entry 0 is the top menu, and submenus take the following entries in depth-first order,
 * counted by g_menuCounter. The bar is built in a side table and copied over table MENU_TABLE_BAR
 * only once the build succeeds. A pop-up is built in place under one "MENUSET" item; the command
 * then records the table and the cursor position for a later TrackPopupMenuOfTable.
 */
#include "desktop/menus.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/error_codes.h"
#include "common/screen_state.h"
#include "common/sjis.h"
#include "common/window_record.h"
#include "pixels/memory.h"
#include "platform/input/input.h"
#include "platform/desktop/messages.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "common/errors.h"
#include "script/object_tree.h"
#include "script/variables.h"
#include "common/frame_state.h"
#include "desktop/screen_modes.h"

namespace vt {

// A zero entry holds no handle; DestroyHandles skips it.
plat::MenuHandle g_menuTables[MENU_TABLE_COUNT][MENU_TABLE_SIZE] = {};
// The next free entry while a table is being built. It is shared by all tables, so every build
// resets it before starting.
int32_t g_menuCounter = 0;

namespace {

// Argument ids of the menu commands.
constexpr int SET_PATH = 0;
constexpr int SET_CAPTION = 1;
constexpr int SET_ORDER = 2;
constexpr int SET_VISIBLE = 3;
constexpr int SET_ENABLED = 4;
constexpr int SET_CHECKED = 5;
constexpr int SET_COMMAND_ID = 6;
constexpr int POPUP_PATH = 0;
constexpr int POPUP_SHOW = 1;
constexpr int DELETE_PATH = 0;
constexpr int GET_RESULT = 0;
constexpr int GET_PATH = 1;
constexpr int GET_CAPTION = 2;
constexpr int GET_EXISTS = 3;
constexpr int GET_ORDER = 4;
constexpr int GET_VISIBLE = 5;
constexpr int GET_ENABLED = 6;
constexpr int GET_CHECKED = 7;
constexpr int GET_COMMAND_ID = 8;

MenuItemRecord* ItemOf(const ObjectNode* node) {
  return node != nullptr ? static_cast<MenuItemRecord*>(node->payload) : nullptr;
}

// Copies text into a caption buffer, cut at a character boundary.
void CopyCaption(char* caption, const char* text) {
  // Cuts at a character boundary within MENU_CAPTION_SIZE - 1 bytes, which leaves room for the
  // terminator.
  const size_t n = CutAtCharacter(text, std::strlen(text), MENU_CAPTION_SIZE - 1);
  std::memcpy(caption, text, n);
  caption[n] = '\0';
}

// A menu folder by its path under the menu root (a trailing '/' allowed).
ObjectNode* FindMenuFolder(const char* name) {
  std::string path = name;
  while (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) return nullptr;
  // Mode 1 looks up a folder, the same mode FindMenuNode treats as naming a folder.
  return FindNodeByPath(g_menuRoot, path.c_str(), 1);
}

// The node a command's path names against the current menu folder; the
// resolved path into *resolved and whether it names a folder.
ObjectNode* FindMenuNode(const char* path, char* resolved, bool* folder) {
  const int8_t mode = ResolvePath(resolved, path, g_menuFolder, 0);
  if (mode < 0) return nullptr;
  *folder = mode == 1;
  return FindNodeByPath(g_menuRoot, resolved, mode);
}

// Frees a menu node with everything below it.
void DeleteMenuNode(ObjectNode* node) {
  while (node->firstChild != nullptr) DeleteMenuNode(node->firstChild);
  UnlinkNode(node);
  FreeNameRecord(ItemOf(node));
  // The payload is cleared after FreeNameRecord so the node shell is freed without a dangling
  // pointer.
  node->payload = nullptr;
  FreeNodeShell(node);
}

void DestroyHandles(plat::MenuHandle* entries) {
  for (int i = 0; i < MENU_TABLE_SIZE; ++i) {
    if (entries[i] != 0) plat::DestroyMenu(entries[i]);
    // Every slot is zeroed, so calling this again destroys nothing twice.
    entries[i] = 0;
  }
}

// A table being built for the bar; it replaces table 0 once it is whole.
plat::MenuHandle g_buildTable[MENU_TABLE_SIZE] = {};

plat::MenuHandle* EntriesOf(uint8_t table) {
  // Every number from MENU_TABLE_COUNT upward selects the build table, BUILD_TABLE included.
  return table < MENU_TABLE_COUNT ? g_menuTables[table] : g_buildTable;
}

// The table number of the bar while it is built aside.
constexpr uint8_t BUILD_TABLE = MENU_TABLE_COUNT;

}  // namespace

// Either allocation failing frees whatever was made and reports out of memory. A new item starts
// visible, enabled, unchecked and with command id 0. A null text gives an empty caption, which
// builds as a separator.
MenuItemRecord* AttachNameRecord(ObjectNode* node, const char* text) {
  if (node == nullptr) return nullptr;
  auto* record = static_cast<MenuItemRecord*>(AllocateZeroed(sizeof(MenuItemRecord)));
  char* caption = record != nullptr ? static_cast<char*>(AllocateZeroed(MENU_CAPTION_SIZE)) : nullptr;
  if (caption == nullptr) {
    std::free(record);
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return nullptr;
  }
  CopyCaption(caption, text != nullptr ? text : "");
  record->caption = caption;
  record->visible = 1;
  record->enabled = MENU_ITEM_ENABLED;
  record->checked = 0;
  record->commandId = 0;
  node->payload = record;
  return record;
}

void FreeNameRecord(MenuItemRecord* record) {
  if (record == nullptr) return;
  std::free(record->caption);
  std::free(record);
}

void DestroyMenuTable(uint8_t table) { DestroyHandles(EntriesOf(table)); }

int32_t InsertMenuItems(uint8_t table, ObjectNode* folder) {
  plat::MenuHandle* entries = EntriesOf(table);
  // The counter advances even when this call fails. Example for a bar: entry 0 is the top menu,
  // this call takes k = 0 and the counter becomes 1; a submenu child gets its new menu stored in
  // entry 1, and the recursive call then takes k = 1.
  const int32_t k = g_menuCounter++;
  if (k >= MENU_TABLE_LIMIT || folder == nullptr) return -1;
  const plat::MenuHandle menu = entries[k];
  uint32_t position = 0;
  for (ObjectNode* child = folder->firstChild; child != nullptr; child = child->nextSibling) {
    const MenuItemRecord* item = ItemOf(child);
    // Hidden items and nodes without a record are skipped; positions still count up without gaps.
    if (item == nullptr || item->visible == 0) continue;
    plat::MenuItem m;
    m.id = static_cast<uint32_t>(item->commandId);
    m.grayed = item->enabled == 0;
    m.checked = item->checked == 1;
    // A group without children, or one with an empty caption, becomes a plain item rather than a
    // submenu.
    const bool submenu = item->caption[0] != '\0' && child->isGroup && child->firstChild != nullptr;
    if (item->caption[0] == '\0') {
      // A separator, even for a folder with children.
      m.separator = true;
      m.grayed = true;
    } else {
      m.text = item->caption;
      if (submenu) {
        // A submenu the table has no room for ends the build here.
        if (g_menuCounter >= MENU_TABLE_LIMIT) return -1;
        m.submenu = plat::CreateMenu();
        entries[g_menuCounter] = m.submenu;
      }
    }
    plat::InsertMenuItem(menu, position++, m);
    // A failure anywhere below ends the whole build; callers then destroy the table.
    if (submenu && InsertMenuItems(table, child) != 0) return -1;
  }
  return 0;
}

void AttachMenuBar(WindowRecord* window, plat::MenuHandle menu) {
  // In full screen the main window's bar goes to the menu host window when one exists.
  const plat::WindowHandle target = g_fullScreen && window == &MainWindow() && g_menuHostWindow != 0
                                        ? g_menuHostWindow
                                        : window->handle;
  plat::SetMenu(target, menu);
  plat::DrawMenuBar(target);
}

int32_t BuildMenuBar(const char* folderName, WindowRecord* window) {
  // An empty or missing name removes the bar; menu 0 detaches whatever bar the window had.
  if (folderName == nullptr || folderName[0] == '\0') {
    DestroyMenuTable(MENU_TABLE_BAR);
    g_menuCounter = 0;
    AttachMenuBar(window, 0);
    return 0;
  }
  ObjectNode* folder = FindMenuFolder(folderName);
  if (folder == nullptr) {
    // The error is reported under the name of command 103, which is SLOT_WINDOW.
    ReportScriptErrorFormat(ERROR_NO_SUCH_LAYER, 1, CommandName(103), folderName);
    return -1;
  }
  // Built aside: a bar that cannot be built whole leaves the old one.
  DestroyMenuTable(BUILD_TABLE);
  g_menuCounter = 0;
  g_buildTable[0] = plat::CreateMenu();
  if (InsertMenuItems(BUILD_TABLE, folder) != 0) {
    DestroyMenuTable(BUILD_TABLE);
    return -1;
  }
  // The old bar is destroyed only after the new one is complete.
  DestroyMenuTable(MENU_TABLE_BAR);
  std::copy(std::begin(g_buildTable), std::end(g_buildTable), g_menuTables[MENU_TABLE_BAR]);
  // The build table is zeroed so that destroying it later cannot destroy handles the bar table now
  // owns.
  std::fill(std::begin(g_buildTable), std::end(g_buildTable), 0);
  AttachMenuBar(window, g_menuTables[MENU_TABLE_BAR][0]);
  return 0;
}

// Builds in place, so a failed build leaves the table empty rather than keeping the old pop-up.
// Entry 1 is the submenu of the single top item; starting the counter at 1 makes InsertMenuItems
// fill that submenu.
bool BuildPopupTable(uint8_t table, ObjectNode* folder) {
  DestroyMenuTable(table);
  plat::MenuHandle* entries = EntriesOf(table);
  entries[0] = plat::CreateMenu();
  entries[1] = plat::CreateMenu();
  plat::MenuItem top;
  top.text = "MENUSET";
  top.id = POPUP_TOP_ITEM_ID;
  top.submenu = entries[1];
  plat::InsertMenuItem(entries[0], 0, top);
  g_menuCounter = 1;
  if (InsertMenuItems(table, folder) != 0) {
    DestroyMenuTable(table);
    return false;
  }
  return true;
}

int32_t CmdMenuItemSet() {
  if (EvaluateCommandArguments(SLOT_MENU_ITEM_SET) != 0) return -1;
  const char* path = TextOf(SET_PATH);
  char resolved[PATH_BUFFER_SIZE];
  bool folder = false;
  ObjectNode* node = FindMenuNode(path, resolved, &folder);
  if (resolved[0] == '\0') return -1;  // a path that does not resolve names nothing

  int64_t order = -1;
  if (const ArgumentEntry* a = GivenArgument(SET_ORDER)) {
    // The order is found with the argument's assignment operator applied to the node's current
    // priority, or to 1 for a node that does not exist yet.
    order = static_cast<int32_t>(ApplyAssignOperatorMin(a->operatorNumber, node != nullptr ? node->priority : 1,
                                                        a->value, 1));
    if (node != nullptr) SetNodeOrder(node, order);
  }
  const ArgumentEntry* caption = GivenArgument(SET_CAPTION);
  MenuItemRecord* item = ItemOf(node);
  // A new node needs both a caption and an order.
  if (node == nullptr) {
    if (caption == nullptr) {
      ReportScriptErrorFormat(ERROR_NEW_MENU_ITEM_WITHOUT_CAPTION, 1, CommandName(SLOT_MENU_ITEM_SET), path);
      return -1;
    }
    if (GivenArgument(SET_ORDER) == nullptr) {
      ReportScriptError(ERROR_NEW_LAYER_WITHOUT_ORDER, 1);
      return -1;
    }
    node = CreateNode(g_menuRoot, resolved, order, folder ? 1 : 0);
    if (node == nullptr) return -1;
    item = AttachNameRecord(node, TextOf(SET_CAPTION));
    if (item == nullptr) {
      // A node whose record cannot be attached is removed again, so no node is left without a
      // record.
      DeleteMenuNode(node);
      return -1;
    }
  } else if (caption != nullptr && item != nullptr) {
    CopyCaption(item->caption, TextOf(SET_CAPTION));
  }
  // An existing node without a record takes no further settings.
  if (item == nullptr) return 0;
  if (const ArgumentEntry* a = GivenArgument(SET_VISIBLE)) item->visible = static_cast<uint8_t>(a->value);
  if (const ArgumentEntry* a = GivenArgument(SET_ENABLED)) item->enabled = static_cast<int16_t>(a->value);
  if (const ArgumentEntry* a = GivenArgument(SET_CHECKED)) item->checked = static_cast<uint8_t>(a->value);
  if (const ArgumentEntry* a = GivenArgument(SET_COMMAND_ID)) item->commandId = static_cast<uint64_t>(a->value);
  return 0;
}

int32_t CmdMenuItemDelete() {
  if (EvaluateCommandArguments(SLOT_MENU_ITEM_DELETE) != 0) return -1;
  char resolved[PATH_BUFFER_SIZE];
  bool folder = false;
  ObjectNode* node = FindMenuNode(TextOf(DELETE_PATH), resolved, &folder);
  // The menu root's own folder stays.
  if (node != nullptr && node->parent != nullptr) DeleteMenuNode(node);
  return 0;
}

int32_t CmdMenuItemGet() {
  if (EvaluateCommandArguments(SLOT_MENU_ITEM_GET) != 0) return -1;
  const ArgumentEntry* result = GivenArgument(GET_RESULT);
  // Without a result variable the command does nothing.
  if (result == nullptr) return 0;
  const int32_t variable = result->variable;
  const int32_t element = result->element;
  char resolved[PATH_BUFFER_SIZE];
  bool folder = false;
  const ObjectNode* node = FindMenuNode(TextOf(GET_PATH), resolved, &folder);
  const MenuItemRecord* item = ItemOf(node);
  const VariableRecord* v = VariableAt(variable);
  const int8_t type = v != nullptr ? v->type : 0;
  // A missing item writes an empty or zero value that matches the variable's type.
  if (item == nullptr) {
    if (type == VARIABLE_STRING) {
      WriteElementString(variable, element, "");
    } else if (type == VARIABLE_DECIMAL) {
      WriteElementDouble(variable, element, 0.0);
    } else {
      WriteElementInt(variable, element, 0);
    }
    return 0;
  }
  // When several queries are given, the first in this chain decides: exists, visible, enabled,
  // order, checked, command id, caption. A caption is written only into a string variable.
  if (GivenArgument(GET_EXISTS) != nullptr) {
    WriteElementInt(variable, element, 1);
  } else if (GivenArgument(GET_VISIBLE) != nullptr) {
    WriteElementInt(variable, element, item->visible);
  } else if (GivenArgument(GET_ENABLED) != nullptr) {
    WriteElementInt(variable, element, item->enabled);
  } else if (GivenArgument(GET_ORDER) != nullptr) {
    WriteElementInt(variable, element, node->priority);
  } else if (GivenArgument(GET_CHECKED) != nullptr) {
    WriteElementInt(variable, element, item->checked);
  } else if (GivenArgument(GET_COMMAND_ID) != nullptr) {
    WriteElementInt(variable, element, static_cast<int64_t>(item->commandId));
  } else if (GivenArgument(GET_CAPTION) != nullptr && type == VARIABLE_STRING) {
    WriteElementString(variable, element, item->caption);
  }
  return 0;
}

void RequestPopupAtCursor(uint8_t table) {
  // At the cursor itself: the pop-up is a window of the desktop, whatever
  // margins the picture has in the client area.
  int32_t x = 0;
  int32_t y = 0;
  plat::GetCursorPos(&x, &y);
  g_popupX = x;
  g_popupY = y;
  // Only records the request; the pop-up itself is opened later through TrackPopupMenuOfTable.
  g_popupRequest = table;
}

int32_t CmdPopupMenu() {
  if (EvaluateCommandArguments(SLOT_POPUP_MENU) != 0) return -1;
  const ArgumentEntry* show = GivenArgument(POPUP_SHOW);
  // Only a show value of exactly 1 opens a pop-up. A missing folder or a failed build ends the
  // command quietly.
  if (show == nullptr || show->value != 1) return 0;
  ObjectNode* folder = FindMenuFolder(TextOf(POPUP_PATH));
  if (folder == nullptr) return 0;
  if (!BuildPopupTable(MENU_TABLE_POPUP, folder)) return 0;
  RequestPopupAtCursor(MENU_TABLE_POPUP);
  return 0;
}

int64_t TrackPopupMenuOfTable(uint8_t table, int32_t x, int32_t y) {
  if (table >= MENU_TABLE_COUNT) return 0;
  const plat::MenuHandle top = g_menuTables[table][0];
  const std::vector<plat::MenuItem> items = plat::GetMenuItems(top);
  // Opens the first top item's submenu, which for a pop-up table is the "MENUSET" submenu. A table
  // whose first item has no submenu opens nothing.
  if (items.empty() || items.front().submenu == 0) return 0;
  return plat::TrackPopupMenu(items.front().submenu, x, y, MainWindow().handle);
}

void DestroyMenuTables() {
  for (uint8_t t = 0; t < MENU_TABLE_COUNT; ++t) DestroyMenuTable(t);
  // The build table is not one of the counted tables, so it is destroyed separately.
  DestroyMenuTable(BUILD_TABLE);
}

void DestroyMenuBarHandles() { DestroyMenuTable(MENU_TABLE_BAR); }

void ResetMenus() {
  DestroyMenuTables();
  g_menuCounter = 0;
}

}  // namespace vt
