// Host rectangles: a child area of a window that an embedded control would
// fill (the Flash host's window). No control exists here, so a rectangle
// is only made, moved and destroyed, each recorded ("HostRect"); making
// one fails when its parent window is gone.
#pragma once
#include <cstdint>

#include "platform/desktop/messages.h"
#include "platform/desktop/windows.h"

namespace plat {

using HostRect = uint32_t;

// A new rectangle at (x, y) of the parent's client area, or 0 when the
// parent is not a window.
HostRect CreateHostRect(WindowHandle parent, int32_t x, int32_t y, int32_t width, int32_t height);
bool MoveHostRect(HostRect rect, int32_t x, int32_t y, int32_t width, int32_t height);
// 0 or a stale handle is ignored.
void DestroyHostRect(HostRect rect);
// Its place (left, top, right, bottom in the parent's client area); false
// when it does not exist.
bool GetHostRect(HostRect rect, Rect* out);
size_t HostRectCount();

// Headless: every rectangle gone.
void ResetHostRects();

}  // namespace plat
