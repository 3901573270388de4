// Xlib, its shape extension and SDL's window-system query, opened at the
// first call as SDL itself is (platform/sdl/sdl_api.h). Only the X11 part of
// the real back end includes this, after its other headers.
#pragma once
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include "platform/sdl/sdl_api.h"

// The X(name) entries list the core Xlib functions the table holds. The same list expands into the
// struct's slots, so adding a name here adds its slot. The matching #define further down is
// written out by hand and must be added as well.
#define VT_X11_FUNCTIONS(X) \
  X(XFlush)                 \
  X(XFree)                  \
  X(XGetErrorText)          \
  X(XGetWindowAttributes)   \
  X(XGetWindowProperty)     \
  X(XInternAtom)            \
  X(XLowerWindow)           \
  X(XMoveResizeWindow)      \
  X(XMoveWindow)            \
  X(XOpenDisplay)           \
  X(XPutBackEvent)          \
  X(XQueryPointer)          \
  X(XRaiseWindow)           \
  X(XRestackWindows)        \
  X(XSendEvent)             \
  X(XSetErrorHandler)       \
  X(XSetIOErrorHandler)     \
  X(XUngrabPointer)

// The shape extension's functions are kept in their own list but fill the same table as core Xlib.
#define VT_XEXT_FUNCTIONS(X) \
  X(XShapeCombineMask)       \
  X(XShapeCombineRectangles) \
  X(XShapeQueryExtension)

namespace plat::sdl {

// Each slot is typed as decltype of the real declaration, so a call through it is checked against
// the header's signature.
struct X11Functions {
// Expands to a member such as "decltype(&::XFlush) XFlush;". The headers must be included before
// this point, and the redirecting defines must come after the struct, or the member names
// themselves would be rewritten.
#define VT_X11_SLOT(name) decltype(&::name) name;
  VT_X11_FUNCTIONS(VT_X11_SLOT)
  VT_XEXT_FUNCTIONS(VT_X11_SLOT)
  VT_X11_SLOT(SDL_GetWindowWMInfo)
#undef VT_X11_SLOT
};

// Filled at the first call, as Sdl() is.
const X11Functions& X11();

}  // namespace plat::sdl

#ifndef VT_LIBRARY_TABLES
// Unless VT_LIBRARY_TABLES is defined, each plain Xlib name becomes a call through the table
// filled by X11(). Code written against ordinary Xlib then calls the loaded pointers without
// change.
#define XFlush (::plat::sdl::X11().XFlush)
#define XFree (::plat::sdl::X11().XFree)
#define XGetErrorText (::plat::sdl::X11().XGetErrorText)
#define XGetWindowAttributes (::plat::sdl::X11().XGetWindowAttributes)
#define XGetWindowProperty (::plat::sdl::X11().XGetWindowProperty)
#define XInternAtom (::plat::sdl::X11().XInternAtom)
#define XLowerWindow (::plat::sdl::X11().XLowerWindow)
#define XMoveResizeWindow (::plat::sdl::X11().XMoveResizeWindow)
#define XMoveWindow (::plat::sdl::X11().XMoveWindow)
#define XOpenDisplay (::plat::sdl::X11().XOpenDisplay)
#define XPutBackEvent (::plat::sdl::X11().XPutBackEvent)
#define XQueryPointer (::plat::sdl::X11().XQueryPointer)
#define XRaiseWindow (::plat::sdl::X11().XRaiseWindow)
#define XRestackWindows (::plat::sdl::X11().XRestackWindows)
#define XSendEvent (::plat::sdl::X11().XSendEvent)
#define XSetErrorHandler (::plat::sdl::X11().XSetErrorHandler)
#define XSetIOErrorHandler (::plat::sdl::X11().XSetIOErrorHandler)
#define XUngrabPointer (::plat::sdl::X11().XUngrabPointer)
#define XShapeCombineMask (::plat::sdl::X11().XShapeCombineMask)
#define XShapeCombineRectangles (::plat::sdl::X11().XShapeCombineRectangles)
#define XShapeQueryExtension (::plat::sdl::X11().XShapeQueryExtension)
#define SDL_GetWindowWMInfo (::plat::sdl::X11().SDL_GetWindowWMInfo)
#endif
