// The menu bars of the real windows. A window with a bar is its SDL window
// grown by a strip of MENU_BAR_HEIGHT pixels above the client area: the
// strip shows the bar's items with the dialog kit, its clicks (and Alt with
// an item's '&' letter) open the item's menu as a pop-up just below the
// item, and a chosen id is posted as WM_COMMAND to the bar's window; the
// engine never sees the strip (sizes, origins and mouse coordinates are the
// client area's, clicks on the strip never reach it). A pseudo-window's bar
// (the full-screen host) has no strip: while the pseudo-window is shown its
// bar is drawn over the top of its owner's client area and takes the clicks
// there, posting to the pseudo-window. Main thread, except the strip's
// height and the held buttons, which any thread may read.
#pragma once
#include <cstdint>

#include "platform/desktop/menus_backend.h"
#include "platform/sdl/sdl_api.h"

namespace plat::sdl {

// The strip's height above a window's client area: MENU_BAR_HEIGHT while it
// has a bar, else 0.
int32_t MenuStripHeight(uint32_t nativeId);

// A window's bar changed (an empty tree: it has none). A real window grows
// or shrinks by the strip, its top edge kept: the client area moves down
// or up by the strip, which the window layer hears as a move.
void SetMenuBar(WindowHandle window, uint32_t nativeId, const detail::MenuTree& bar);

// Draws the window's strip, or the bar of a shown pseudo-window it owns,
// across the top of the window's renderer (after the canvas).
void DrawMenuStrip(SDL_Renderer* renderer, SDL_Window* window, uint32_t nativeId);

// An event the bars take: a press or release on a strip or a shown
// pseudo-window's bar (a left release on an item opens its menu), the
// mouse's moves over a strip, Alt with an item's letter. True when the
// event goes no further. The item under the mouse is lit as it moves (the
// moves over a shown pseudo-window's bar and the mouse leaving a window
// are watched, not taken).
bool MenuBarTakesEvent(const SDL_Event& e);

// The mouse buttons pressed on a bar and not yet released (SDL_BUTTON
// masks): the game's reading of the buttons leaves them out.
uint32_t MenuBarButtonsHeld();

// The window is going away: its bar with it.
void ForgetMenuBar(uint32_t nativeId);

}  // namespace plat::sdl
