// The real menus. Pop-ups are drawn with the dialog kit in a borderless
// window on top of everything at the cursor and run modally: the mouse,
// the arrow keys, Enter, Escape and the '&' letters choose; grey items and
// separators cannot be chosen; a submenu opens beside its item. The menu
// bar of a window is not drawn on this desktop: a bar is reported
// unavailable once, and its items are reached through the scripts only.
#include "platform/menus.h"
#include "platform/menus_backend.h"
#include "platform/sdl/sdl_menu_popup.h"
#include "platform/sdl/sdl_support.h"
#include "platform/windows.h"

namespace plat {
namespace {
uint32_t SdlTrackPopup(const detail::MenuTree& menu, int32_t x, int32_t y, uint32_t owner) {
  if (!sdl::DialogsVisible()) return detail::HEADLESS_MENUS.trackPopup(menu, x, y, owner);
  return sdl::RunPopupMenu(menu, x, y);
}

void SdlBarChanged(uint32_t, const detail::MenuTree& bar) {
  if (!bar.entries.empty()) ReportUnavailable("the menu bar");
}
}  // namespace

const detail::MenusBackend detail::SDL_MENUS = {
    .trackPopup = SdlTrackPopup,
    .barChanged = SdlBarChanged,
};

}  // namespace plat
