#include "desktop/menus.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/error_codes.h"
#include "common/errors.h"
#include "common/frame_state.h"
#include "common/screen_state.h"
#include "common/sjis.h"
#include "common/window_record.h"
#include "desktop/screen_modes.h"
#include "pixels/memory.h"
#include "platform/desktop/messages.h"
#include "platform/input/input.h"
#include "script/command_table.h"
#include "script/object_tree.h"

namespace vt {

plat::MenuHandle g_menuTables[MENU_TABLE_COUNT][MENU_TABLE_SIZE] = {};
int32_t g_menuCounter = 0;

namespace {

void DestroyHandles(plat::MenuHandle* entries) {
  for (int i = 0; i < MENU_TABLE_SIZE; ++i) {
    if (entries[i] != 0) plat::DestroyMenu(entries[i]);
    entries[i] = 0;
  }
}

// A table being built for the bar; it replaces table 0 once it is whole.
plat::MenuHandle g_buildTable[MENU_TABLE_SIZE] = {};

plat::MenuHandle* EntriesOf(uint8_t table) { return table < MENU_TABLE_COUNT ? g_menuTables[table] : g_buildTable; }

// The table number of the bar while it is built aside.
constexpr uint8_t BUILD_TABLE = MENU_TABLE_COUNT;

}  // namespace

MenuItemRecord* MenuItemOf(const ObjectNode* node) {
  return node != nullptr ? static_cast<MenuItemRecord*>(node->payload) : nullptr;
}

void CopyMenuCaption(char* caption, const char* text) {
  const size_t n = CutAtCharacter(text, std::strlen(text), MENU_CAPTION_SIZE - 1);
  std::memcpy(caption, text, n);
  caption[n] = '\0';
}

ObjectNode* FindMenuFolder(const char* name) {
  std::string path = name;
  while (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) return nullptr;
  return FindNodeByPath(g_menuRoot, path.c_str(), 1);
}

ObjectNode* FindMenuNode(const char* path, char* resolved, bool* folder) {
  const int8_t mode = ResolvePath(resolved, path, g_menuFolder, 0);
  if (mode < 0) return nullptr;
  *folder = mode == 1;
  return FindNodeByPath(g_menuRoot, resolved, mode);
}

void DeleteMenuNode(ObjectNode* node) {
  while (node->firstChild != nullptr) DeleteMenuNode(node->firstChild);
  UnlinkNode(node);
  FreeNameRecord(MenuItemOf(node));
  node->payload = nullptr;
  FreeNodeShell(node);
}

MenuItemRecord* AttachNameRecord(ObjectNode* node, const char* text) {
  if (node == nullptr) return nullptr;
  auto* record = static_cast<MenuItemRecord*>(AllocateZeroed(sizeof(MenuItemRecord)));
  char* caption = record != nullptr ? static_cast<char*>(AllocateZeroed(MENU_CAPTION_SIZE)) : nullptr;
  if (caption == nullptr) {
    std::free(record);
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return nullptr;
  }
  CopyMenuCaption(caption, text != nullptr ? text : "");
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
  const int32_t k = g_menuCounter++;
  if (k >= MENU_TABLE_LIMIT || folder == nullptr) return -1;
  const plat::MenuHandle menu = entries[k];
  uint32_t position = 0;
  for (ObjectNode* child = folder->firstChild; child != nullptr; child = child->nextSibling) {
    const MenuItemRecord* item = MenuItemOf(child);
    if (item == nullptr || item->visible == 0) continue;
    plat::MenuItem m;
    m.id = static_cast<uint32_t>(item->commandId);
    m.grayed = item->enabled == 0;
    m.checked = item->checked == 1;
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
    if (submenu && InsertMenuItems(table, child) != 0) return -1;
  }
  return 0;
}

void AttachMenuBar(WindowRecord* window, plat::MenuHandle menu) {
  const plat::WindowHandle target =
      g_fullScreen && window == &MainWindow() && g_menuHostWindow != 0 ? g_menuHostWindow : window->handle;
  plat::SetMenu(target, menu);
  plat::DrawMenuBar(target);
}

int32_t BuildMenuBar(const char* folderName, WindowRecord* window) {
  if (folderName == nullptr || folderName[0] == '\0') {
    DestroyMenuTable(MENU_TABLE_BAR);
    g_menuCounter = 0;
    AttachMenuBar(window, 0);
    return 0;
  }
  ObjectNode* folder = FindMenuFolder(folderName);
  if (folder == nullptr) {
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
  DestroyMenuTable(MENU_TABLE_BAR);
  std::copy(std::begin(g_buildTable), std::end(g_buildTable), g_menuTables[MENU_TABLE_BAR]);
  std::fill(std::begin(g_buildTable), std::end(g_buildTable), 0);
  AttachMenuBar(window, g_menuTables[MENU_TABLE_BAR][0]);
  return 0;
}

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

void RequestPopupAtCursor(uint8_t table) {
  // At the cursor itself: the pop-up is a window of the desktop, whatever
  // margins the picture has in the client area.
  int32_t x = 0;
  int32_t y = 0;
  plat::GetCursorPos(&x, &y);
  g_popupX = x;
  g_popupY = y;
  g_popupRequest = table;
}

int64_t TrackPopupMenuOfTable(uint8_t table, int32_t x, int32_t y) {
  if (table >= MENU_TABLE_COUNT) return 0;
  const plat::MenuHandle top = g_menuTables[table][0];
  const std::vector<plat::MenuItem> items = plat::GetMenuItems(top);
  if (items.empty() || items.front().submenu == 0) return 0;
  return plat::TrackPopupMenu(items.front().submenu, x, y, MainWindow().handle);
}

void DestroyMenuTables() {
  for (uint8_t t = 0; t < MENU_TABLE_COUNT; ++t) DestroyMenuTable(t);
  DestroyMenuTable(BUILD_TABLE);
}

void DestroyMenuBarHandles() { DestroyMenuTable(MENU_TABLE_BAR); }

void ResetMenus() {
  DestroyMenuTables();
  g_menuCounter = 0;
}

}  // namespace vt
