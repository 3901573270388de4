#include "platform/sdl/sdl_x11.h"

#include <unistd.h>

#include <cstdio>
#include <limits>
#include <mutex>
#include <string>

#include "platform/core/console.h"
#include "platform/sdl/x11_api.h"

namespace plat::sdl {
namespace {

struct X11Window {
  Display* display = nullptr;
  Window window = 0;
};

bool X11Of(SDL_Window* sdlWindow, X11Window* out) {
  if (sdlWindow == nullptr) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(sdlWindow, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
  out->display = info.info.x11.display;
  out->window = info.info.x11.window;
  return out->display != nullptr && out->window != 0;
}

short ClampShort(int32_t v) {
  if (v < std::numeric_limits<short>::min()) return std::numeric_limits<short>::min();
  if (v > std::numeric_limits<short>::max()) return std::numeric_limits<short>::max();
  return static_cast<short>(v);
}

unsigned short ClampSize(int32_t v) {
  if (v <= 0) return 0;
  if (v > std::numeric_limits<unsigned short>::max()) return std::numeric_limits<unsigned short>::max();
  return static_cast<unsigned short>(v);
}

// Xlib calls this when the display connection breaks (the X server went
// away) and ends the program when it returns, with exit(): the static
// destructors would then meet the engine's threads still running and end
// in std::terminate. The run ends here instead, with one line and status 1,
// without destructors: nothing can be shown any more, and the threads
// that are mid-frame cannot be stopped in order from here.
int DisplayLost(Display*) {
  WriteErrorLine("vantir: the display connection was lost");
  std::fflush(nullptr);
  _exit(1);
}

}  // namespace

void WatchDisplayConnectionX11() { XSetIOErrorHandler(DisplayLost); }

bool LowerWindowX11(SDL_Window* window) {
  X11Window x;
  if (!X11Of(window, &x)) return false;
  XLowerWindow(x.display, x.window);
  XFlush(x.display);
  return true;
}

bool RestackBehindX11(SDL_Window* window, SDL_Window* above) {
  X11Window x;
  X11Window a;
  if (!X11Of(window, &x) || !X11Of(above, &a) || a.display != x.display) return false;
  // The first window of the list stays, the others are put below it in order.
  Window order[2] = {a.window, x.window};
  XRestackWindows(x.display, order, 2);
  XFlush(x.display);
  return true;
}

bool ShapeWindowX11(SDL_Window* window, const std::vector<Rect>* rectangles) {
  X11Window x;
  if (!X11Of(window, &x)) return false;
  int eventBase = 0;
  int errorBase = 0;
  if (!XShapeQueryExtension(x.display, &eventBase, &errorBase)) return false;
  if (rectangles == nullptr) {
    XShapeCombineMask(x.display, x.window, ShapeBounding, 0, 0, None, ShapeSet);
  } else {
    std::vector<XRectangle> list;
    list.reserve(rectangles->size());
    for (const Rect& r : *rectangles)
      list.push_back({ClampShort(r.left), ClampShort(r.top), ClampSize(r.Width()), ClampSize(r.Height())});
    XShapeCombineRectangles(x.display, x.window, ShapeBounding, 0, 0, list.data(), static_cast<int>(list.size()),
                            ShapeSet, Unsorted);
  }
  XFlush(x.display);
  return true;
}

}  // namespace plat::sdl

namespace plat::sdl {

namespace {
int ReportXError(Display* display, XErrorEvent* error) {
  char text[160] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  WriteErrorLine(std::string("vantir: X error ignored: ") + text + " (request " +
                 std::to_string(static_cast<int>(error->request_code)) + ", resource " +
                 std::to_string(error->resourceid) + ")");
  return 0;
}
}  // namespace

void KeepXErrorsNonFatalX11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || SDL_strcmp(driver, "x11") != 0) return;
  XSetErrorHandler(ReportXError);
}

bool LacksWindowManagerX11(SDL_Window* window) {
  X11Window x;
  if (!X11Of(window, &x)) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(x.display, x.window, &attributes)) return false;
  const Atom check = XInternAtom(x.display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return true;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(x.display, attributes.root, check, 0, 1, False, XA_WINDOW, &type, &format,
                                        &count, &after, &data);
  const bool named = status == Success && type == XA_WINDOW && format == 32 && count == 1;
  if (data != nullptr) XFree(data);
  return !named;
}

bool PlaceWindowX11(SDL_Window* window, const SDL_Rect& rect) {
  X11Window x;
  if (!X11Of(window, &x) || rect.w <= 0 || rect.h <= 0) return false;
  XMoveResizeWindow(x.display, x.window, rect.x, rect.y, static_cast<unsigned>(rect.w), static_cast<unsigned>(rect.h));
  XRaiseWindow(x.display, x.window);
  XFlush(x.display);
  return true;
}

namespace {
// Where the pointer is on the screen and whether the left button is down;
// false when it cannot be read.
bool QueryPointer(Display* display, Window root, int* x, int* y, bool* leftDown) {
  Window rootReturn = 0;
  Window child = 0;
  int windowX = 0;
  int windowY = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(display, root, &rootReturn, &child, x, y, &windowX, &windowY, &mask)) return false;
  *leftDown = (mask & Button1Mask) != 0;
  return true;
}

// The move asked of an EWMH window manager (_NET_WM_MOVERESIZE_MOVE) and
// who asks (1: an application).
constexpr long MOVERESIZE_MOVE = 8;
constexpr long SOURCE_APPLICATION = 1;
}  // namespace

MoveStart StartPointerMoveX11(SDL_Window* window, int x, int y, PointerMove* move) {
  X11Window w;
  if (!X11Of(window, &w)) return MoveStart::NOT_X11;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(w.display, w.window, &attributes)) return MoveStart::BUTTON_UP;
  int pointerX = 0;
  int pointerY = 0;
  bool leftDown = false;
  if (!QueryPointer(w.display, attributes.root, &pointerX, &pointerY, &leftDown) || !leftDown)
    return MoveStart::BUTTON_UP;

  if (!LacksWindowManagerX11(window)) {
    // The manager grabs the pointer for the move: ours (the press's, or
    // SDL's capture) goes first. The release will reach the manager, not
    // the window, so SDL hears of it now, or it would take the next press
    // for one it has seen already.
    XUngrabPointer(w.display, CurrentTime);
    XEvent release{};
    release.xbutton.type = ButtonRelease;
    release.xbutton.display = w.display;
    release.xbutton.window = w.window;
    release.xbutton.root = attributes.root;
    release.xbutton.time = CurrentTime;
    release.xbutton.x = x - attributes.x;
    release.xbutton.y = y - attributes.y;
    release.xbutton.x_root = x;
    release.xbutton.y_root = y;
    release.xbutton.state = Button1Mask;
    release.xbutton.button = Button1;
    release.xbutton.same_screen = True;
    XPutBackEvent(w.display, &release);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.display = w.display;
    message.xclient.window = w.window;
    message.xclient.message_type = XInternAtom(w.display, "_NET_WM_MOVERESIZE", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = x;
    message.xclient.data.l[1] = y;
    message.xclient.data.l[2] = MOVERESIZE_MOVE;
    message.xclient.data.l[3] = Button1;
    message.xclient.data.l[4] = SOURCE_APPLICATION;
    XSendEvent(w.display, attributes.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XFlush(w.display);
    return MoveStart::WINDOW_MANAGER;
  }

  // Without a manager the window is a child of the root: its place is its
  // position there.
  *move = {x, y, attributes.x, attributes.y, attributes.x, attributes.y};
  return MoveStart::OWN;
}

bool FollowPointerX11(SDL_Window* window, PointerMove* move) {
  X11Window w;
  if (!X11Of(window, &w)) return false;
  int pointerX = 0;
  int pointerY = 0;
  bool leftDown = false;
  if (!QueryPointer(w.display, DefaultRootWindow(w.display), &pointerX, &pointerY, &leftDown)) return false;
  // Released since the last look: the move ends where it stands, whatever
  // the pointer did after the release.
  if (!leftDown) return false;
  const int x = move->startX + pointerX - move->pressX;
  const int y = move->startY + pointerY - move->pressY;
  if (x != move->x || y != move->y) {
    XMoveWindow(w.display, w.window, x, y);
    XFlush(w.display);
    move->x = x;
    move->y = y;
  }
  return true;
}

namespace {
std::mutex g_pointerMutex;
bool g_pointerOpened = false;
Display* g_pointerDisplay = nullptr;  // guarded by g_pointerMutex
}  // namespace

bool QueryPointerX11(int32_t* x, int32_t* y) {
  std::lock_guard<std::mutex> lock(g_pointerMutex);
  if (!g_pointerOpened) {
    g_pointerOpened = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && SDL_strcmp(driver, "x11") == 0) g_pointerDisplay = XOpenDisplay(nullptr);
  }
  if (g_pointerDisplay == nullptr) return false;
  Window root = 0;
  Window child = 0;
  int rootX = 0;
  int rootY = 0;
  int windowX = 0;
  int windowY = 0;
  unsigned int mask = 0;
  // False only says the pointer is on another screen than the default one;
  // the root position is still the pointer's.
  XQueryPointer(g_pointerDisplay, DefaultRootWindow(g_pointerDisplay), &root, &child, &rootX, &rootY, &windowX,
                &windowY, &mask);
  *x = rootX;
  *y = rootY;
  return true;
}

}  // namespace plat::sdl
