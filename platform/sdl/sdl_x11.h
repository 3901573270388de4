// What SDL cannot do to a window but X11 can: the bottom of the z-order, a
// place behind another window, an outline of rectangles (the shape
// extension), full screen on a screen without a window manager, and where
// the pointer is after any warp. Each is false when the window is not an
// X11 window (another video driver) or the request fails.
#pragma once
#include <SDL.h>

#include <vector>

#include "platform/windows.h"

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

}  // namespace plat::sdl
