/*
 * Keeps the menu model in memory, all under one mutex: each menu's items keyed by a counter
 * handle, and which menu each window shows as its bar. Changes to a bar and popups are handed to
 * the installed menus back end as a tree copied from the model under the lock and passed on after
 * the lock is released. ChooseMenuBarItem acts as a user's click: it finds the first bar that can
 * choose an id and posts WM_COMMAND to that bar's window.
 */
#include "platform/desktop/menus.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/core/backend_set.h"
#include "platform/core/record.h"
#include "platform/desktop/menus_backend.h"
#include "platform/desktop/windows_backend.h"

namespace plat {
namespace {

std::mutex g_mutex;
std::map<MenuHandle, std::vector<MenuItem>> g_menus;
// A window has at most one bar menu, but one menu may be the bar of several windows.
std::map<WindowHandle, MenuHandle> g_bars;
// Handles start at 1 so that 0 can mean no menu.
MenuHandle g_nextMenu = 1;

// The tree below a menu; a menu met again on the way is left out (menus
// may be put together in a loop).
detail::MenuTree TreeOf(MenuHandle menu, int depth = 0) {
  detail::MenuTree tree;
  auto it = g_menus.find(menu);
  // Past depth 64 an empty tree is returned, which also ends recursion through menus that contain
  // each other.
  if (it == g_menus.end() || depth > 64) return tree;
  for (const MenuItem& item : it->second) {
    detail::MenuTree::Entry e;
    e.item = item;
    // The submenu vector holds at most one tree; an item whose submenu no longer exists is kept as
    // a plain item.
    if (item.submenu != 0 && g_menus.count(item.submenu) != 0) e.submenu.push_back(TreeOf(item.submenu, depth + 1));
    tree.entries.push_back(std::move(e));
  }
  return tree;
}

}  // namespace

namespace detail {
bool TreeHoldsChoosable(const MenuTree& tree, uint32_t id) {
  for (const MenuTree::Entry& e : tree.entries) {
    // Separators, grayed items and everything under a grayed submenu cannot be chosen.
    if (e.item.separator || e.item.grayed) continue;
    if (!e.submenu.empty()) {
      // An item with a submenu matches only through its children, never by its own id.
      if (TreeHoldsChoosable(e.submenu.front(), id)) return true;
    } else if (e.item.id == id) {
      return true;
    }
  }
  return false;
}
}  // namespace detail

MenuHandle CreateMenu() {
  std::lock_guard<std::mutex> lock(g_mutex);
  const MenuHandle menu = g_nextMenu++;
  // operator[] creates the empty item list for the new handle.
  g_menus[menu];
  return menu;
}

bool DestroyMenu(MenuHandle menu) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Destroying a menu also removes it as any window's bar; items in other menus that name it as
  // their submenu keep the handle, and TreeOf then treats them as plain items.
  if (g_menus.erase(menu) == 0) return false;
  for (auto it = g_bars.begin(); it != g_bars.end();) {
    it = it->second == menu ? g_bars.erase(it) : std::next(it);
  }
  return true;
}

bool IsMenu(MenuHandle menu) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_menus.count(menu) != 0;
}

bool InsertMenuItem(MenuHandle menu, uint32_t position, const MenuItem& item) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_menus.find(menu);
  if (it == g_menus.end()) return false;
  // A submenu must exist at the time it is inserted.
  if (item.submenu != 0 && g_menus.count(item.submenu) == 0) return false;
  std::vector<MenuItem>& items = it->second;
  // A position past the end appends: position 5 in a 3-item menu inserts at index 3.
  const size_t at = position < items.size() ? position : items.size();
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), item);
  return true;
}

std::vector<MenuItem> GetMenuItems(MenuHandle menu) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_menus.find(menu);
  return it == g_menus.end() ? std::vector<MenuItem>{} : it->second;
}

bool SetMenu(WindowHandle window, MenuHandle menu) {
  // Menu 0 removes the window's bar; the window is checked before the lock is taken.
  if (!IsWindow(window)) return false;
  detail::MenuTree tree;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (menu != 0 && g_menus.count(menu) == 0) return false;
    if (menu == 0) {
      g_bars.erase(window);
    } else {
      g_bars[window] = menu;
      tree = TreeOf(menu);
    }
  }
  // Recording and the back-end call happen after the lock is released, on a copied tree, so a back
  // end that calls into these functions does not block on the mutex.
  Record("SetMenu", std::to_string(window) + " " + std::to_string(menu));
  detail::Installed().menus->barChanged(window, detail::NativeWindowId(window), tree);
  return true;
}

MenuHandle GetMenu(WindowHandle window) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_bars.find(window);
  return it == g_bars.end() ? 0 : it->second;
}

void DrawMenuBar(WindowHandle window) {
  detail::MenuTree tree;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_bars.find(window);
    // A window without a bar still notifies the back end, with an empty tree.
    if (it != g_bars.end()) tree = TreeOf(it->second);
  }
  Record("DrawMenuBar", std::to_string(window));
  detail::Installed().menus->barChanged(window, detail::NativeWindowId(window), tree);
}

uint32_t TrackPopupMenu(MenuHandle menu, int32_t x, int32_t y, WindowHandle owner) {
  detail::MenuTree tree;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // An unknown menu returns 0 without showing anything or recording the call.
    if (g_menus.count(menu) == 0) return 0;
    tree = TreeOf(menu);
  }
  // The chosen id comes from the back end and is recorded and returned as it is.
  const uint32_t chosen = detail::Installed().menus->trackPopup(tree, x, y, detail::NativeWindowId(owner));
  Record("TrackPopupMenu", std::to_string(x) + " " + std::to_string(y) + " -> " + std::to_string(chosen));
  return chosen;
}

bool ChooseMenuBarItem(uint32_t id) {
  WindowHandle target = 0;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // g_bars is ordered by window handle, so when several bars hold the id, the lowest window
    // handle gets the command.
    for (const auto& [window, menu] : g_bars) {
      if (detail::TreeHoldsChoosable(TreeOf(menu), id)) {
        target = window;
        break;
      }
    }
  }
  Record("ChooseMenuBarItem", std::to_string(id) + (target != 0 ? "" : " none"));
  if (target == 0) return false;
  // The id travels in the first message parameter; true means that a bar holding the id was found.
  PostMessage(target, WM_COMMAND, id, 0);
  return true;
}

namespace detail {
void ResetMenuModel() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_menus.clear();
  g_bars.clear();
  // After a reset, menu handles restart at 1.
  g_nextMenu = 1;
}
}  // namespace detail

}  // namespace plat
