// The real menus. Pop-ups are drawn with the dialog kit in a borderless
// window on top of everything at the cursor and run modally: the mouse,
// the arrow keys, Enter, Escape and the '&' letters choose; grey items and
// separators cannot be chosen; a submenu opens beside its item. A window's
// bar is a strip drawn above its client area (platform/sdl/sdl_menu_bar.h):
// a click on an item, or Alt with its letter, opens the item's menu as such
// a pop-up below it, and the choice is posted to the window as WM_COMMAND.
// The full-screen host (a pseudo-window owned by the main window) has its
// bar drawn over the top of the main window while it is shown.
#include "platform/desktop/menus.h"

#include "platform/desktop/menus_backend.h"
#include "platform/sdl/sdl_menu_bar.h"
#include "platform/sdl/sdl_menu_popup.h"
#include "platform/sdl/sdl_support.h"

namespace plat {
namespace {
uint32_t SdlTrackPopup(const detail::MenuTree& menu, int32_t x, int32_t y, uint32_t owner) {
  if (!sdl::DialogsVisible()) return detail::HEADLESS_MENUS.trackPopup(menu, x, y, owner);
  return sdl::RunPopupMenu(menu, x, y);
}
}  // namespace

const detail::MenusBackend detail::SDL_MENUS = {
    .trackPopup = SdlTrackPopup,
    .barChanged = sdl::SetMenuBar,
};

}  // namespace plat
