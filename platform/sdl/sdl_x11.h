// What SDL cannot do to a window but X11 can: the bottom of the z-order, a
// place behind another window, and an outline of rectangles (the shape
// extension). Each is false when the window is not an X11 window (another
// video driver) or the request fails.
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

}  // namespace plat::sdl
