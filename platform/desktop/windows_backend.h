// What a back end of the windows (platform/desktop/windows.h) provides: the
// window on the screen behind a handle. The shared part keeps the handles,
// their classes and owners, styles, geometry and show states, the
// activation listeners, the raise requests, the drops and the dispatch of
// the geometry messages; the headless back end makes nothing on a screen
// (its windows have no native id), the real one makes SDL windows and reads
// the window manager's events.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/window_events.h"
#include "platform/desktop/windows.h"

namespace plat::detail {

struct WindowsBackend {
  // Makes the window on the screen with the client rectangle given (screen
  // coordinates; the position may be USE_DEFAULT_POSITION): false when it
  // cannot be made, else true with its native id (0 when the back end has
  // no screen).
  bool (*create)(const WindowCreateParams& params, const Rect& client, uint32_t* nativeId);
  void (*destroy)(uint32_t nativeId);
  void (*show)(uint32_t nativeId, bool visible);
  // *x, *y hold the client origin known so far; the back end replaces it
  // with the window's own when it can read that.
  void (*clientOrigin)(uint32_t nativeId, int32_t* x, int32_t* y);
  // Restores the window when minimised and brings it to the front (on the
  // thread that made it).
  void (*raise)(uint32_t nativeId);
  // Puts the client area at this screen rectangle.
  void (*setClientRect)(uint32_t nativeId, const Rect& client);
  // Carries the style over: sizing frame, no frame, on top.
  void (*setStyle)(uint32_t nativeId, uint32_t style, uint32_t exStyle);
  // SW_MINIMIZE, SW_MAXIMIZE or SW_RESTORE.
  void (*setShowState)(uint32_t nativeId, int32_t showCommand);
  // The frame a style adds around the client area (left, top, right,
  // bottom thicknesses).
  Rect (*frameOf)(uint32_t style, uint32_t exStyle);
  bool (*workArea)(Rect* rect);
  // Whether the window's system menu can take items.
  bool systemMenu;
  void (*screenSaver)(bool blocked);
  // The window command's requests: the title (UTF-8), a place in the
  // z-order (behind: the other window's native id), a flash and an
  // outline (null: none). Each returns false where the desktop cannot.
  void (*setTitle)(uint32_t nativeId, const std::string& titleUtf8);
  bool (*zOrder)(uint32_t nativeId, ZOrder place, uint32_t behindNativeId);
  bool (*flash)(uint32_t nativeId);
  bool (*shape)(uint32_t nativeId, const std::vector<Rect>* rectangles);
  void (*stopTextInput)(uint32_t nativeId);
  // A window inside a foreign one: false where that cannot be made, else
  // true with its native id and the foreign window's client size.
  bool (*createForeignChild)(uint64_t parentId, const WindowCreateParams& params, uint32_t* nativeId, int32_t* width,
                             int32_t* height);
  // Appends the window manager's events since the last call.
  void (*pollEvents)(std::vector<NativeEvent>* out);
  // Moves the window with the pointer as a drag of its caption does, from
  // a press of the left button at (x, y) on the screen, until the button
  // is released: false where the desktop cannot.
  bool (*moveWithPointer)(uint32_t nativeId, int32_t x, int32_t y);
  // Whether there is a screen to make windows on.
  bool (*displayFound)();
};

extern const WindowsBackend HEADLESS_WINDOWS;  // platform/headless/windows.cpp
extern const WindowsBackend SDL_WINDOWS;       // platform/sdl/windows.cpp

// The native id behind a handle (0 when none).
uint32_t NativeWindowId(WindowHandle window);
// The window a window was made for (WindowCreateParams::owner; 0 when none).
WindowHandle OwnerWindow(WindowHandle window);
// What a window manager does to a window in full screen, for a back end
// that has none: the client area goes over *display (its place before is
// kept), or, display null, back to that place. The procedure hears of it as
// of the window manager's own change; nothing is asked of the back end.
void PlaceWindowFullScreen(WindowHandle window, const Rect* display);

}  // namespace plat::detail
