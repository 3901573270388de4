// The real windows: one SDL window behind each handle, by its SDL window id.
// The frame is the window manager's: positions and sizes here are those of
// the client area, and a style adds no frame to the geometry. A window with
// a menu bar is its SDL window grown by the bar's strip above the client
// area (platform/sdl/sdl_menu_bar.h): like the frame, the strip stays out of
// the geometry, and the mouse's coordinates are the client area's. The
// window manager's events are read here and handed to the shared part as
// NativeEvents; the bars take theirs first.
#include "platform/desktop/windows.h"

#include <cstdlib>
#include <map>

#include "platform/desktop/menu_bar_layout.h"
#include "platform/desktop/window_events.h"
#include "platform/desktop/windows_backend.h"
#include "platform/input/key_table.h"
#include "platform/sdl/sdl_api.h"
#include "platform/sdl/sdl_menu_bar.h"
#include "platform/sdl/sdl_support.h"
#include "platform/sdl/sdl_x11.h"
#include "platform/text/cp932.h"

namespace plat {
namespace {
// The windows that follow the pointer themselves (no window manager moves
// them), by SDL window id. Main thread.
std::map<uint32_t, sdl::PointerMove> g_pointerMoves;

uint32_t WindowFlags(uint32_t style, uint32_t exStyle) {
  uint32_t flags = 0;
  if ((style & WS_THICKFRAME) != 0) flags |= SDL_WINDOW_RESIZABLE;
  if ((style & WS_POPUP) != 0 && (style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
  if ((exStyle & WS_EX_TOPMOST) != 0) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  if ((exStyle & WS_EX_TOOLWINDOW) != 0) flags |= SDL_WINDOW_SKIP_TASKBAR;
  return flags;
}

// A window of the given client rectangle, hidden unless visible.
bool CreateSdlWindow(const WindowCreateParams& params, const Rect& client, uint32_t* nativeId) {
  *nativeId = 0;
  if (!sdl::VideoReady()) return false;
  const std::string title = Cp932ToUtf8(params.title);
  const int x = client.left == USE_DEFAULT_POSITION ? SDL_WINDOWPOS_UNDEFINED : client.left;
  const int y = client.top == USE_DEFAULT_POSITION ? SDL_WINDOWPOS_UNDEFINED : client.top;
  SDL_Window* window = SDL_CreateWindow(
      title.c_str(), x, y, params.clientWidth > 0 ? params.clientWidth : 1,
      params.clientHeight > 0 ? params.clientHeight : 1,
      (params.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN) | WindowFlags(params.style, params.exStyle));
  if (window != nullptr) *nativeId = SDL_GetWindowID(window);
  return *nativeId != 0;
}

void DestroySdlWindow(uint32_t id) {
  g_pointerMoves.erase(id);
  sdl::ForgetWindowScreen(id);
  sdl::ForgetMenuBar(id);
  if (SDL_Window* window = SDL_GetWindowFromID(id)) SDL_DestroyWindow(window);
}

void ShowSdlWindow(uint32_t id, bool visible) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  if (window == nullptr) return;
  if (visible)
    SDL_ShowWindow(window);
  else
    SDL_HideWindow(window);
}

// Where the window's client area starts on the screen.
void SdlWindowOrigin(uint32_t id, int32_t* x, int32_t* y) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  if (window == nullptr) return;
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(window, &wx, &wy);
  *x = wx;
  *y = wy + sdl::MenuStripHeight(id);
}

void RaiseSdlWindow(uint32_t id) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  if (window == nullptr) return;
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0) SDL_RestoreWindow(window);
  SDL_RaiseWindow(window);
}

void SetSdlClientRect(uint32_t id, const Rect& client) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  if (window == nullptr) return;
  const Rect r = NativeRectOfClient(client, sdl::MenuStripHeight(id));
  SDL_SetWindowPosition(window, r.left, r.top);
  SDL_SetWindowSize(window, r.Width() > 0 ? r.Width() : 1, r.Height() > 0 ? r.Height() : 1);
}

void SetSdlStyle(uint32_t id, uint32_t style, uint32_t exStyle) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  if (window == nullptr) return;
  const uint32_t flags = WindowFlags(style, exStyle);
  SDL_SetWindowResizable(window, (flags & SDL_WINDOW_RESIZABLE) != 0 ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowBordered(window, (flags & SDL_WINDOW_BORDERLESS) != 0 ? SDL_FALSE : SDL_TRUE);
  SDL_SetWindowAlwaysOnTop(window, (flags & SDL_WINDOW_ALWAYS_ON_TOP) != 0 ? SDL_TRUE : SDL_FALSE);
}

void SetSdlShowState(uint32_t id, int32_t showCommand) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  if (window == nullptr) return;
  const uint32_t flags = SDL_GetWindowFlags(window);
  if (showCommand == SW_MINIMIZE && (flags & SDL_WINDOW_MINIMIZED) == 0) SDL_MinimizeWindow(window);
  if (showCommand == SW_MAXIMIZE && (flags & SDL_WINDOW_MAXIMIZED) == 0) SDL_MaximizeWindow(window);
  if (showCommand == SW_RESTORE && (flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) != 0)
    SDL_RestoreWindow(window);
}

// The window manager draws the frame outside the client area.
Rect NoFrame(uint32_t, uint32_t) { return {}; }

bool SdlWorkArea(Rect* rect) {
  if (!sdl::VideoReady()) return detail::HEADLESS_WINDOWS.workArea(rect);
  SDL_Rect r;
  if (SDL_GetDisplayUsableBounds(0, &r) != 0) return false;
  if (rect) *rect = {r.x, r.y, r.x + r.w, r.y + r.h};
  return true;
}

// The virtual key a key message carries: the input layer's scan-code table
// on the keyboard's layout, a side's modifier as the side-less key.
uint32_t VirtualKeyOf(const SDL_Keysym& key) {
  const uint8_t vk = VirtualKeyOfScancode(key.scancode, sdl::KeyboardLayoutInUse());
  const uint8_t sideless = SidelessModifier(vk);
  return sideless != 0 ? sideless : vk;
}

void SdlScreenSaver(bool blocked) {
  if (!sdl::VideoReady()) return;
  if (blocked)
    SDL_DisableScreenSaver();
  else
    SDL_EnableScreenSaver();
}

void SetSdlTitle(uint32_t id, const std::string& titleUtf8) {
  if (SDL_Window* window = SDL_GetWindowFromID(id)) SDL_SetWindowTitle(window, titleUtf8.c_str());
}

bool SdlZOrder(uint32_t id, ZOrder place, uint32_t behindId) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  if (window == nullptr) return false;
  switch (place) {
    case ZOrder::TOPMOST:
    case ZOrder::NOT_TOPMOST:
      SDL_SetWindowAlwaysOnTop(window, place == ZOrder::TOPMOST ? SDL_TRUE : SDL_FALSE);
      return true;
    case ZOrder::TOP:
      SDL_RaiseWindow(window);
      return true;
    case ZOrder::BOTTOM:
      return sdl::LowerWindowX11(window);
    case ZOrder::BEHIND:
      return sdl::RestackBehindX11(window, SDL_GetWindowFromID(behindId));
  }
  return false;
}

bool SdlFlash(uint32_t id) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  return window != nullptr && SDL_FlashWindow(window, SDL_FLASH_BRIEFLY) == 0;
}

bool SdlShape(uint32_t id, const std::vector<Rect>* rectangles) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  return window != nullptr && sdl::ShapeWindowX11(window, rectangles);
}

// SDL's text input is one switch for all windows.
void StopSdlTextInput(uint32_t) {
  if (sdl::VideoReady()) SDL_StopTextInput();
}

// No window of this program can live inside another program's window here.
bool NoForeignChild(uint64_t, const WindowCreateParams&, uint32_t* nativeId, int32_t*, int32_t*) {
  *nativeId = 0;
  return false;
}

// The windows that follow the pointer take their places; a move ends with
// the left button's release.
void FollowPointers() {
  for (auto it = g_pointerMoves.begin(); it != g_pointerMoves.end();) {
    SDL_Window* window = SDL_GetWindowFromID(it->first);
    if (window != nullptr && sdl::FollowPointerX11(window, &it->second))
      ++it;
    else
      it = g_pointerMoves.erase(it);
  }
}

// A drag of the caption, which SDL cannot start: through X11, the window
// manager's move or, without a manager, the window following the pointer
// until the release (each poll of the events moves it on).
bool MoveSdlWithPointer(uint32_t id, int32_t x, int32_t y) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  if (window == nullptr) return true;
  sdl::PointerMove move;
  switch (sdl::StartPointerMoveX11(window, x, y, &move)) {
    case sdl::MoveStart::NOT_X11:
      return false;
    case sdl::MoveStart::OWN:
      g_pointerMoves[id] = move;
      FollowPointers();
      return true;
    case sdl::MoveStart::BUTTON_UP:
    case sdl::MoveStart::WINDOW_MANAGER:
      return true;
  }
  return true;
}

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Without DISPLAY and WAYLAND_DISPLAY SDL is not even asked: it would fall
// back to a driver that draws nowhere (after its own complaints), and
// nobody could see or answer the game. A driver named in SDL_VIDEODRIVER
// is taken as it is.
bool SdlDisplayFound() {
  if (Named("SDL_VIDEODRIVER")) return sdl::VideoReady();
  if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY")) return false;
  return sdl::DialogsVisible();
}

void PollSdlEvents(std::vector<NativeEvent>* out) {
  if (!sdl::VideoReady()) return;
  FollowPointers();
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    if (sdl::MenuBarTakesEvent(e)) continue;
    NativeEvent n;
    switch (e.type) {
      case SDL_QUIT:
        n.kind = NativeEventKind::TERMINATE;
        break;
      case SDL_WINDOWEVENT:
        n.nativeId = e.window.windowID;
        n.x = e.window.data1;
        n.y = e.window.data2;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            n.kind = NativeEventKind::CLOSE_BOX;
            break;
          case SDL_WINDOWEVENT_MOVED:
            n.kind = NativeEventKind::MOVED;
            n.y += sdl::MenuStripHeight(n.nativeId);
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            n.kind = NativeEventKind::RESIZED;
            n.y = ClientHeightOfNative(n.y, sdl::MenuStripHeight(n.nativeId));
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            n.kind = NativeEventKind::MINIMIZED;
            break;
          case SDL_WINDOWEVENT_MAXIMIZED:
            n.kind = NativeEventKind::MAXIMIZED;
            break;
          case SDL_WINDOWEVENT_RESTORED:
            n.kind = NativeEventKind::RESTORED;
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
            n.kind = NativeEventKind::EXPOSED;
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            n.kind = NativeEventKind::FOCUS_GAINED;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            n.kind = NativeEventKind::FOCUS_LOST;
            break;
          default:
            continue;
        }
        break;
      case SDL_MOUSEMOTION:
        n.kind = NativeEventKind::MOUSE_MOTION;
        n.nativeId = e.motion.windowID;
        n.x = e.motion.x;
        n.y = e.motion.y - sdl::MenuStripHeight(n.nativeId);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        n.kind = e.type == SDL_MOUSEBUTTONDOWN ? NativeEventKind::BUTTON_DOWN : NativeEventKind::BUTTON_UP;
        if (e.type == SDL_MOUSEBUTTONDOWN) sdl::LatchButtonDown(e.button.button);
        n.nativeId = e.button.windowID;
        n.button = e.button.button;
        n.x = e.button.x;
        n.y = e.button.y - sdl::MenuStripHeight(n.nativeId);
        break;
      case SDL_MOUSEWHEEL:
        n.kind = NativeEventKind::WHEEL;
        n.nativeId = e.wheel.windowID;
        n.wheelY = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        break;
      case SDL_KEYDOWN:
        if (e.key.repeat == 0) sdl::LatchKeyDown(e.key.keysym.scancode);
        n.kind = NativeEventKind::KEY_DOWN;
        n.nativeId = e.key.windowID;
        n.virtualKey = VirtualKeyOf(e.key.keysym);
        n.altDown = (e.key.keysym.mod & KMOD_ALT) != 0;
        break;
      case SDL_DROPFILE:
        n.kind = NativeEventKind::DROP_FILE;
        n.nativeId = e.drop.windowID;
        if (e.drop.file != nullptr) {
          n.text = e.drop.file;
          SDL_free(e.drop.file);
        }
        break;
      case SDL_DROPCOMPLETE:
        n.kind = NativeEventKind::DROP_COMPLETE;
        n.nativeId = e.drop.windowID;
        break;
      default:
        continue;
    }
    out->push_back(std::move(n));
  }
}
}  // namespace

const detail::WindowsBackend detail::SDL_WINDOWS = {
    .create = CreateSdlWindow,
    .destroy = DestroySdlWindow,
    .show = ShowSdlWindow,
    .clientOrigin = SdlWindowOrigin,
    .raise = RaiseSdlWindow,
    .setClientRect = SetSdlClientRect,
    .setStyle = SetSdlStyle,
    .setShowState = SetSdlShowState,
    .frameOf = NoFrame,
    .workArea = SdlWorkArea,
    .systemMenu = false,
    .screenSaver = SdlScreenSaver,
    .setTitle = SetSdlTitle,
    .zOrder = SdlZOrder,
    .flash = SdlFlash,
    .shape = SdlShape,
    .stopTextInput = StopSdlTextInput,
    .createForeignChild = NoForeignChild,
    .pollEvents = PollSdlEvents,
    .moveWithPointer = MoveSdlWithPointer,
    .displayFound = SdlDisplayFound,
};

}  // namespace plat
