// A pop-up menu drawn with the dialog kit in a borderless window on top of
// everything, run modally until an item is chosen or the menu is closed.
#pragma once
#include <cstdint>

#include "platform/desktop/menus_backend.h"

namespace plat::sdl {

// Runs the menu with its top-left corner at a screen position (kept on the
// display): the chosen item's id, 0 when closed without a choice.
uint32_t RunPopupMenu(const detail::MenuTree& menu, int32_t x, int32_t y);

}  // namespace plat::sdl
