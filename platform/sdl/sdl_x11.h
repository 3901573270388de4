// What SDL cannot do to a window but X11 can: the bottom of the z-order, a
// place behind another window, an outline of rectangles (the shape
// extension), full screen on a screen without a window manager, a move
// by the pointer as a drag of the caption (through the window manager, or
// without one by following the pointer), and where the pointer is after any
// warp. Each is false when the window is not an X11 window (another video
// driver) or the request fails.
#pragma once
#include <vector>

#include "platform/desktop/windows.h"
#include "platform/sdl/sdl_api.h"

namespace plat::sdl {

// A lost display connection ends the program with one line on standard
// error and status 1 (Xlib's own end would run into the running threads).
void WatchDisplayConnectionX11();

bool LowerWindowX11(SDL_Window* window);
// Puts window directly behind `above` (same display connection).
bool RestackBehindX11(SDL_Window* window, SDL_Window* above);
// The window's outline as these client rectangles; null: its plain
// rectangle again.
bool ShapeWindowX11(SDL_Window* window, const std::vector<Rect>* rectangles);
// True when the window's screen has no window manager of the desktop's
// conventions (none names its check window on the root): nobody acts on
// SDL's full-screen request there.
bool LacksWindowManagerX11(SDL_Window* window);
// Makes X protocol errors (a request about a window already destroyed,
// which SDL can send from another thread) a line on standard error instead
// of the end of the program, Xlib's default. Nothing when SDL does not run
// on X11.
void KeepXErrorsNonFatalX11();
// Moves and sizes the window to the rectangle (root coordinates) and
// raises it, as a window manager does for full screen and back.
bool PlaceWindowX11(SDL_Window* window, const SDL_Rect& rect);
// Where the pointer is on the screen as the X server has it now, however it
// got there: SDL renews its own global state only on a device's raw
// motion, which a warp (ours, or another program's) and some synthetic
// moves never make. Asked over a display connection of its own, opened at
// the first call. False when SDL does not run on X11.
bool QueryPointerX11(int32_t* x, int32_t* y);

// A window that follows the pointer as a drag of its caption moves it: the
// press on the screen, and where the window stood then and stands now.
struct PointerMove {
  int pressX = 0;
  int pressY = 0;
  int startX = 0;
  int startY = 0;
  int x = 0;
  int y = 0;
};
enum class MoveStart {
  NOT_X11,         // not an X11 window: nothing done
  BUTTON_UP,       // the left button is up already: the drag is over
  WINDOW_MANAGER,  // the window manager moves the window until the release
  OWN,             // no window manager: the caller follows the pointer
};
// Starts moving the window by the pointer from a press of the left button
// at (x, y) (root coordinates). With a window manager it asks the manager
// for the move (the button's release then reaches the manager, so SDL is
// told of the release at once); without one it fills *move for
// FollowPointerX11.
MoveStart StartPointerMoveX11(SDL_Window* window, int x, int y, PointerMove* move);
// Puts the window where the pointer's way from the press takes it; false
// once the left button is up, without moving it: the window stands where
// the last look with the button down put it, wherever the pointer went
// after the release.
bool FollowPointerX11(SDL_Window* window, PointerMove* move);

}  // namespace plat::sdl
