// What a back end of the menus (platform/desktop/menus.h) provides: running a
// pop-up and showing a window's bar. The shared part keeps the menus and
// bars and gives the back end a copy of what it shows.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/desktop/menus.h"

namespace plat::detail {

// A menu as the back end shows it: its items, each with its submenu.
struct MenuTree {
  struct Entry {
    MenuItem item;
    std::vector<MenuTree> submenu;  // one element when the item has a submenu
  };
  std::vector<Entry> entries;
};

struct MenusBackend {
  // Runs a pop-up at a screen position: the chosen id, or 0.
  uint32_t (*trackPopup)(const MenuTree& menu, int32_t x, int32_t y, uint32_t ownerNativeId);
  // The bar of a window changed or is to be shown again (an empty tree: no
  // bar). A pseudo-window's bar has native id 0.
  void (*barChanged)(WindowHandle window, uint32_t nativeId, const MenuTree& bar);
};

extern const MenusBackend HEADLESS_MENUS;  // platform/headless/menus.cpp
extern const MenusBackend SDL_MENUS;       // platform/sdl/menus.cpp

// Whether a tree holds an item of this id that can be chosen.
bool TreeHoldsChoosable(const MenuTree& tree, uint32_t id);

}  // namespace plat::detail
