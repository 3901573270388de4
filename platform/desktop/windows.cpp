/*
 * Keeps the process-wide record of windows: their frame and client rectangles, style, show state
 * and owning thread, all held in a mutex-guarded map keyed by handles counted from 1. Every
 * geometry change, whether scripted through MoveWindow, SetWindowPos, ShowWindow or full-screen
 * placement, or coming from the window manager through DeliverEvent, updates the record first and
 * then sends the resulting messages through ApplyGeometry or MessagesForEvent. Each window
 * remembers the back end that created it, and later calls for that window go to the same back end.
 * ServiceWindowEvents polls and delivers events on the main thread, while ServiceWindowRequests
 * performs queued raises on the thread that owns each window. ResetWindows empties every table and
 * restarts handle numbering.
 */
#include "platform/desktop/windows.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/backend_set.h"
#include "platform/core/console.h"
#include "platform/core/record.h"
#include "platform/desktop/display.h"
#include "platform/desktop/drops.h"
#include "platform/desktop/messages.h"
#include "platform/desktop/surface.h"
#include "platform/desktop/surface_backend.h"
#include "platform/desktop/window_events.h"
#include "platform/desktop/windows_backend.h"
#include "platform/files/instance_lock.h"
#include "platform/input/input.h"
#include "platform/media/movie.h"
#include "platform/system/process.h"
#include "platform/text/cp932.h"

namespace plat {
namespace {

// One window's entry in the record. Find and the other readers copy it out whole so the mutex is
// not held while calling out.
struct WindowState {
  std::string className;
  // The back end that made the window; every later call for the window
  // goes to it.
  const detail::WindowsBackend* backend = nullptr;
  // This is the back end's id for the window. DeliverEvent matches incoming events on it, and 0 is
  // returned for unknown handles.
  uint32_t nativeId = 0;
  bool pseudo = false;
  WindowHandle ownerWindow = 0;
  // Only this thread carries out raises requested for the window, as enforced in
  // ServiceWindowRequests.
  std::thread::id owner;
  int32_t originX = 0;  // the scripted client origin
  int32_t originY = 0;
  // When set, originX and originY replace the origin computed from windowRect in ClientOriginOf.
  bool originScripted = false;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  Rect windowRect;      // frame included, screen coordinates
  Rect client;          // the client rectangle the procedure last heard of
  Rect restoredClient;  // the client rectangle before maximising
  Rect fullScreenFrom;  // the client rectangle before full screen placed it
  bool fullScreenPlaced = false;
  bool visible = false;
  bool iconic = false;
  bool zoomed = false;
  bool acceptFiles = false;
  void* userData = nullptr;
};

// This mutex guards g_windows, g_raiseRequests, g_nextHandle and g_appActive. Sends, posts and
// back-end calls are made after it is released.
std::mutex g_windowMutex;
std::map<WindowHandle, WindowState> g_windows;
std::set<WindowHandle> g_raiseRequests;
WindowHandle g_nextHandle = 1;
// True while one of the windows has focus. It is flipped by focus events and fed to
// MessagesForEvent to decide on WM_ACTIVATEAPP.
bool g_appActive = false;

// Names of a drop the window manager is still delivering, by window.
std::mutex g_dropMutex;
std::map<WindowHandle, std::vector<std::string>> g_pendingDrops;

std::mutex g_reportMutex;
// std::less<> lets a string_view be looked up without first building a string.
std::set<std::string, std::less<>> g_reported;

// Counts default processing of WM_SYSCOMMAND on this thread: an undoable
// command that did not reach it was swallowed by the procedure.
thread_local uint64_t g_sysCommandDefaults = 0;

// Copies the entry when out is non-null. Passing nullptr turns this into an existence test.
bool Find(WindowHandle window, WindowState* out) {
  std::lock_guard<std::mutex> lock(g_windowMutex);
  auto it = g_windows.find(window);
  if (it == g_windows.end()) return false;
  if (out) *out = it->second;
  return true;
}

// Subtracts the frame margins of the current style from windowRect, clamping to zero width or
// height. For example, windowRect {0,0,656,518} with frame {8,30,8,8} gives client {8,30,648,510},
// which is 640x480.
Rect ClientOf(const WindowState& w) {
  const Rect f = w.backend->frameOf(w.style, w.exStyle);
  Rect c{w.windowRect.left + f.left, w.windowRect.top + f.top, w.windowRect.right - f.right,
         w.windowRect.bottom - f.bottom};
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

std::string RectText(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.Width()) + "x" +
         std::to_string(r.Height());
}

// Makes the window's rectangle and style what they are asked to be, and
// dispatches the messages of the change at once. The back end is asked to
// carry the change out unless the window manager made it.
void ApplyGeometry(WindowHandle window, const Rect* windowRect, bool frameChanged, bool askBackEnd = true) {
  // Before and after are snapshots taken under the lock. The messages below are sent without it,
  // because the procedure may call back into this file.
  WindowState before;
  WindowState after;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    auto it = g_windows.find(window);
    if (it == g_windows.end()) return;
    before = it->second;
    if (windowRect) it->second.windowRect = *windowRect;
    it->second.client = ClientOf(it->second);
    after = it->second;
  }
  // Against what the procedure knew: a style change alone moves the client
  // inside an unchanged window rectangle.
  const Rect oldClient = before.client;
  const Rect newClient = after.client;
  const bool moved = oldClient.left != newClient.left || oldClient.top != newClient.top;
  const bool sized = oldClient.Width() != newClient.Width() || oldClient.Height() != newClient.Height();
  // If the client has neither moved nor resized and the frame is unchanged, no messages are sent
  // at all. A frame change alone still sends WM_WINDOWPOSCHANGED.
  if (!moved && !sized && !frameChanged) return;
  if (moved || sized) {
    Record("WindowGeometry", std::to_string(window) + " client=" + RectText(newClient));
    // When askBackEnd is false, the placement has already been made by someone else, so only the
    // record and messages follow.
    if (askBackEnd) after.backend->setClientRect(after.nativeId, newClient);
  }
  if (sized) SetCanvasSize(window, newClient.Width(), newClient.Height());
  // The order mirrors MessagesForEvent: position changed, then WM_MOVE, then WM_SIZE, then a
  // queued WM_PAINT.
  SendMessage(window, WM_WINDOWPOSCHANGED, 0, 0);
  if (moved) SendMessage(window, WM_MOVE, 0, PackPoint(newClient.left, newClient.top));
  if (sized) {
    const uint64_t kind = after.iconic ? SIZE_MINIMIZED : after.zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED;
    SendMessage(window, WM_SIZE, kind, PackPoint(newClient.Width(), newClient.Height()));
  }
  if (sized) PostMessage(window, WM_PAINT, 0, 0);
}

// Where the window's client area starts on the screen.
void ClientOriginOf(const WindowState& state, int32_t* x, int32_t* y) {
  // A scripted origin is used as is. Otherwise the origin comes from the recorded rectangle. In
  // both cases the back end may then replace it.
  int32_t ox = state.originX;
  int32_t oy = state.originY;
  if (!state.originScripted) {
    const Rect c = ClientOf(state);
    ox = c.left;
    oy = c.top;
  }
  state.backend->clientOrigin(state.nativeId, &ox, &oy);
  *x = ox;
  *y = oy;
}

// A drag of the caption from the press at this client position.
void MoveWithPointer(WindowHandle window, int32_t clientX, int32_t clientY) {
  WindowState state;
  if (!Find(window, &state)) return;
  int32_t x = 0;
  int32_t y = 0;
  ClientOriginOf(state, &x, &y);
  // Client coordinates of the press are turned into screen coordinates for the back end.
  x += clientX;
  y += clientY;
  Record("MoveWithPointer", std::to_string(window) + " from=" + std::to_string(x) + "," + std::to_string(y));
  if (!state.backend->moveWithPointer(state.nativeId, x, y))
    ReportUnavailable("a window moved by its drag layer (X11 only)");
}

// The map is ordered, so this is the lowest live handle, or 0 when there are no windows.
WindowHandle MainWindowHandle() {
  std::lock_guard<std::mutex> lock(g_windowMutex);
  return g_windows.empty() ? 0 : g_windows.begin()->first;
}

// An event of the window manager: its messages, sent or posted.
void DeliverEvent(const NativeEvent& event) {
  // Window stays 0 when no record has the event's nativeId, and such events are dropped below.
  // TERMINATE is the exception, since it goes to the main window.
  WindowHandle window = 0;
  WindowFacts facts;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    for (const auto& [handle, state] : g_windows) {
      if (state.nativeId != event.nativeId) continue;
      window = handle;
      const Rect c = ClientOf(state);
      facts = {c.left, c.top, c.Width(), c.Height(), state.zoomed, state.iconic, g_appActive};
      break;
    }
    facts.appActive = g_appActive;
  }
  if (event.kind == NativeEventKind::TERMINATE) window = MainWindowHandle();
  if (window == 0) return;

  switch (event.kind) {
    // Paths with no drive form are dropped one by one. The rest wait until DROP_COMPLETE.
    case NativeEventKind::DROP_FILE: {
      std::string name;
      if (DriveFormOfHostPath(event.text, &name)) {
        std::lock_guard<std::mutex> lock(g_dropMutex);
        g_pendingDrops[window].push_back(name);
      }
      return;
    }
    case NativeEventKind::DROP_COMPLETE: {
      std::vector<std::string> names;
      {
        std::lock_guard<std::mutex> lock(g_dropMutex);
        // Swapping and then erasing clears the window's list even when this window had no names.
        names.swap(g_pendingDrops[window]);
        g_pendingDrops.erase(window);
      }
      WindowState state;
      // Names are discarded when the window does not accept files.
      if (!names.empty() && Find(window, &state) && state.acceptFiles) PostDroppedFiles(window, names);
      return;
    }
    case NativeEventKind::MOVED:
    case NativeEventKind::RESIZED: {
      // The window manager's own change: the record takes the new client
      // rectangle, its frame kept.
      if (event.kind == NativeEventKind::MOVED && event.x == facts.clientX && event.y == facts.clientY) return;
      if (event.kind == NativeEventKind::RESIZED && event.x == facts.clientWidth && event.y == facts.clientHeight)
        return;
      // The record takes the window manager's geometry before the messages go out, so a procedure
      // calling GetClientRect sees the new size. For example, client {100,100,740,580}, frame
      // {8,30,8,8} and RESIZED 800,600 give client {100,100,900,700} and windowRect
      // {92,70,908,708}.
      std::lock_guard<std::mutex> lock(g_windowMutex);
      auto it = g_windows.find(window);
      if (it == g_windows.end()) return;
      const Rect f = it->second.backend->frameOf(it->second.style, it->second.exStyle);
      Rect c = ClientOf(it->second);
      if (event.kind == NativeEventKind::MOVED) {
        c = {event.x, event.y, event.x + c.Width(), event.y + c.Height()};
      } else {
        c.right = c.left + event.x;
        c.bottom = c.top + event.y;
      }
      it->second.windowRect = {c.left - f.left, c.top - f.top, c.right + f.right, c.bottom + f.bottom};
      it->second.client = c;
      break;
    }
    // The flag changes only after facts were captured, so MessagesForEvent still sees the old
    // value and can tell whether the application's activation flips.
    case NativeEventKind::FOCUS_GAINED: {
      std::lock_guard<std::mutex> lock(g_windowMutex);
      g_appActive = true;
      break;
    }
    case NativeEventKind::FOCUS_LOST: {
      std::lock_guard<std::mutex> lock(g_windowMutex);
      g_appActive = false;
      break;
    }
    default:
      break;
  }
  if (event.kind == NativeEventKind::RESIZED) SetCanvasSize(window, event.x, event.y);
  if (event.kind == NativeEventKind::EXPOSED || event.kind == NativeEventKind::RESIZED)
    detail::MarkCanvasChanged(window);

  for (const RoutedMessage& r : MessagesForEvent(event, window, facts)) {
    switch (r.delivery) {
      case Delivery::POST:
        PostMessage(r.message.window, r.message.id, r.message.wParam, r.message.lParam);
        break;
      case Delivery::SEND:
        SendMessage(r.message.window, r.message.id, r.message.wParam, r.message.lParam);
        break;
      // DefWindowProc bumps this thread's counter when the command reaches it. An unchanged
      // counter after the send means the procedure swallowed the command, so the window manager's
      // show-state change is reverted.
      case Delivery::SEND_UNDOABLE: {
        const uint64_t before = g_sysCommandDefaults;
        SendMessage(r.message.window, r.message.id, r.message.wParam, r.message.lParam);
        if (g_sysCommandDefaults == before) {
          // Swallowed: what the window manager did already is undone.
          Record("UndoShowState", std::to_string(window));
          WindowState state;
          if (Find(window, &state)) state.backend->setShowState(state.nativeId, SW_RESTORE);
        }
        break;
      }
    }
  }
}

}  // namespace

namespace detail {
uint32_t NativeWindowId(WindowHandle window) {
  std::lock_guard<std::mutex> lock(g_windowMutex);
  auto it = g_windows.find(window);
  return it == g_windows.end() ? 0 : it->second.nativeId;
}

WindowHandle OwnerWindow(WindowHandle window) {
  std::lock_guard<std::mutex> lock(g_windowMutex);
  auto it = g_windows.find(window);
  return it == g_windows.end() ? 0 : it->second.ownerWindow;
}

// A non-null display puts the client over that rectangle. The pre-full-screen client is saved only
// on the first placement, so repeated calls keep the original. A null display restores the saved
// client, and does nothing if no placement was made.
void PlaceWindowFullScreen(WindowHandle window, const Rect* display) {
  Rect placed;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    auto it = g_windows.find(window);
    if (it == g_windows.end()) return;
    WindowState& w = it->second;
    Rect client;
    if (display != nullptr) {
      if (!w.fullScreenPlaced) w.fullScreenFrom = ClientOf(w);
      w.fullScreenPlaced = true;
      client = *display;
    } else {
      if (!w.fullScreenPlaced) return;
      w.fullScreenPlaced = false;
      client = w.fullScreenFrom;
    }
    const Rect f = w.backend->frameOf(w.style, w.exStyle);
    placed = {client.left - f.left, client.top - f.top, client.right + f.right, client.bottom + f.bottom};
  }
  // The back end is not asked here, because the placement comes from the caller's own handling.
  ApplyGeometry(window, &placed, false, false);
}
}  // namespace detail

WindowHandle CreateWindow(const WindowCreateParams& params) {
  WindowState state;
  state.className = params.className;
  // Pseudo windows always use the headless back end. Other windows use whichever back end is
  // installed when they are created.
  state.backend = params.pseudo ? &detail::HEADLESS_WINDOWS : detail::Installed().windows;
  state.pseudo = params.pseudo;
  state.ownerWindow = params.owner;
  state.owner = std::this_thread::get_id();
  state.style = params.style;
  state.exStyle = params.exStyle;
  state.visible = params.visible;
  state.userData = params.userData;
  const Rect f = state.backend->frameOf(params.style, params.exStyle);
  const int32_t cw = std::max(params.clientWidth, 0);
  const int32_t ch = std::max(params.clientHeight, 0);
  // A default position is given to the back end as USE_DEFAULT_POSITION in left and top, while
  // right and bottom keep the size computed from 0. The origin the back end reports then replaces
  // both.
  const int32_t x = params.x == USE_DEFAULT_POSITION ? 0 : params.x;
  const int32_t y = params.y == USE_DEFAULT_POSITION ? 0 : params.y;
  Rect client{x + f.left, y + f.top, x + f.left + cw, y + f.top + ch};
  Rect asked = client;
  if (params.x == USE_DEFAULT_POSITION || params.y == USE_DEFAULT_POSITION) {
    asked.left = asked.top = USE_DEFAULT_POSITION;
  }
  // If the back end fails, nothing is recorded and 0 is returned.
  if (!state.backend->create(params, asked, &state.nativeId)) return 0;
  int32_t ox = client.left;
  int32_t oy = client.top;
  state.backend->clientOrigin(state.nativeId, &ox, &oy);
  client = {ox, oy, ox + cw, oy + ch};
  state.windowRect = {client.left - f.left, client.top - f.top, client.right + f.right, client.bottom + f.bottom};
  state.client = client;
  state.restoredClient = client;
  WindowHandle handle = 0;
  bool firstOfClass = true;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    // This scan covers every window, pseudo ones included, so the listener is started only for the
    // first window carrying a class name.
    for (const auto& [h, w] : g_windows) firstOfClass = firstOfClass && w.className != params.className;
    handle = g_nextHandle++;
    g_windows[handle] = state;
  }
  SetCanvasSize(handle, cw, ch);
  if (firstOfClass && !params.className.empty() && !params.pseudo) ListenForActivation(params.className, handle);
  return handle;
}

void DestroyWindow(WindowHandle window) {
  // WM_DESTROY is sent while the entry still exists. The lookup is then repeated because the
  // procedure may already have destroyed the window.
  if (!Find(window, nullptr)) return;
  // The procedure sees its window's end while the window still exists.
  SendMessage(window, WM_DESTROY, 0, 0);
  WindowState state;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    auto it = g_windows.find(window);
    if (it == g_windows.end()) return;
    state = it->second;
    g_windows.erase(it);
    g_raiseRequests.erase(window);
  }
  SetWindowProc(window, nullptr);
  StopActivationListener(window);
  Record("DestroyWindow", std::to_string(window));
  state.backend->destroy(state.nativeId);
}

bool IsWindow(WindowHandle window) { return Find(window, nullptr); }

// The request is only queued. ServiceWindowRequests raises the window later on its owning thread.
// Unknown handles are ignored.
void RequestRaiseWindow(WindowHandle window) {
  Record("RaiseWindow", std::to_string(window));
  std::lock_guard<std::mutex> lock(g_windowMutex);
  if (g_windows.count(window) != 0) g_raiseRequests.insert(window);
}

void ShowWindow(WindowHandle window, int32_t showCommand) {
  WindowState state;
  if (!Find(window, &state)) return;
  Record("ShowWindow", std::to_string(window) + " " + std::to_string(showCommand) +
                           (IsMainThread() ? " main-thread" : " other-thread"));
  switch (showCommand) {
    case SW_HIDE:
    case SW_SHOW:
    // Every command not handled below counts as show, except SW_HIDE. The pseudo check uses the
    // copy taken before the update, so it sees the old visibility.
    default: {
      const bool visible = showCommand != SW_HIDE;
      {
        std::lock_guard<std::mutex> lock(g_windowMutex);
        auto it = g_windows.find(window);
        if (it != g_windows.end()) it->second.visible = visible;
      }
      state.backend->show(state.nativeId, visible);
      // What a pseudo-window stands for is drawn over the others' pictures.
      if (state.pseudo && state.visible != visible) detail::MarkAllCanvasesChanged();
      return;
    }
    case SW_MINIMIZE: {
      {
        std::lock_guard<std::mutex> lock(g_windowMutex);
        auto it = g_windows.find(window);
        // Minimising an already iconic window does nothing. Only the flag changes, and the
        // rectangle stays as it was.
        if (it == g_windows.end() || it->second.iconic) return;
        it->second.iconic = true;
      }
      state.backend->setShowState(state.nativeId, SW_MINIMIZE);
      return;
    }
    case SW_MAXIMIZE: {
      Rect work;
      bool change = false;
      {
        std::lock_guard<std::mutex> lock(g_windowMutex);
        auto it = g_windows.find(window);
        if (it == g_windows.end()) return;
        WindowState& w = it->second;
        w.iconic = false;
        if (!w.zoomed) {
          w.restoredClient = ClientOf(w);
          w.zoomed = true;
          change = true;
        }
      }
      state.backend->setShowState(state.nativeId, SW_MAXIMIZE);
      if (!change || !GetWorkArea(&work)) return;
      // The work area is grown by the frame of the current style so that the client fills it.
      // Geometry is applied only on the transition into zoomed.
      AdjustWindowRectEx(&work, GetWindowLong(window, GWL_STYLE), GetWindowLong(window, GWL_EXSTYLE));
      ApplyGeometry(window, &work, true);
      return;
    }
    case SW_RESTORE: {
      Rect restored;
      bool unzoom = false;
      {
        std::lock_guard<std::mutex> lock(g_windowMutex);
        auto it = g_windows.find(window);
        if (it == g_windows.end()) return;
        WindowState& w = it->second;
        // Leaving iconic restores whatever came before, including a zoomed state, so a maximised
        // window goes back to being maximised.
        if (w.iconic) {
          w.iconic = false;  // back to the state before minimising
        } else if (w.zoomed) {
          w.zoomed = false;
          // The client comes back where it was, in the frame of the style
          // the window has now.
          const Rect f = w.backend->frameOf(w.style, w.exStyle);
          const Rect& c = w.restoredClient;
          restored = {c.left - f.left, c.top - f.top, c.right + f.right, c.bottom + f.bottom};
          unzoom = true;
        }
      }
      state.backend->setShowState(state.nativeId, SW_RESTORE);
      if (unzoom) ApplyGeometry(window, &restored, true);
      return;
    }
  }
}

bool IsWindowVisible(WindowHandle window) {
  WindowState s;
  return Find(window, &s) && s.visible;
}

bool IsIconic(WindowHandle window) {
  WindowState s;
  return Find(window, &s) && s.iconic;
}

bool IsZoomed(WindowHandle window) {
  WindowState s;
  return Find(window, &s) && s.zoomed;
}

void* GetWindowUserData(WindowHandle window) {
  WindowState s;
  return Find(window, &s) ? s.userData : nullptr;
}

uint32_t GetWindowLong(WindowHandle window, int32_t index) {
  WindowState s;
  if (!Find(window, &s)) return 0;
  return index == GWL_STYLE ? s.style : index == GWL_EXSTYLE ? s.exStyle : 0;
}

// Only the style and extended style are stored. Any other index returns 0 and changes nothing. No
// geometry or back-end call follows until SetWindowPos is called with SWP_FRAMECHANGED.
uint32_t SetWindowLong(WindowHandle window, int32_t index, uint32_t value) {
  if (index != GWL_STYLE && index != GWL_EXSTYLE) return 0;
  uint32_t previous = 0;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    auto it = g_windows.find(window);
    if (it == g_windows.end()) return 0;
    uint32_t& field = index == GWL_STYLE ? it->second.style : it->second.exStyle;
    previous = field;
    field = value;
  }
  Record("SetWindowLong", std::to_string(window) + " " + std::to_string(index) + " " + std::to_string(value));
  return previous;
}

void AdjustWindowRectEx(Rect* rect, uint32_t style, uint32_t exStyle) {
  if (rect == nullptr) return;
  // This uses the installed back end's frame, not the back end of any particular window.
  const Rect f = detail::Installed().windows->frameOf(style, exStyle);
  rect->left -= f.left;
  rect->top -= f.top;
  rect->right += f.right;
  rect->bottom += f.bottom;
}

bool GetWindowRect(WindowHandle window, Rect* rect) {
  WindowState s;
  if (!Find(window, &s)) return false;
  if (rect) *rect = s.windowRect;
  return true;
}

bool GetClientRect(WindowHandle window, Rect* rect) {
  WindowState s;
  if (!Find(window, &s)) return false;
  // The size is derived from windowRect and the current style rather than from the client field,
  // and the origin is always 0,0.
  const Rect c = ClientOf(s);
  if (rect) *rect = {0, 0, c.Width(), c.Height()};
  return true;
}

bool GetWorkArea(Rect* rect) { return detail::Installed().windows->workArea(rect); }

bool MoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height, bool) {
  if (!Find(window, nullptr)) return false;
  Record("MoveWindow", std::to_string(window) + " " + std::to_string(x) + "," + std::to_string(y) + "," +
                           std::to_string(width) + "x" + std::to_string(height));
  // Negative sizes clamp to zero. The trailing repaint flag is ignored.
  const Rect r{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  ApplyGeometry(window, &r, false);
  return true;
}

bool SetWindowPos(WindowHandle window, int32_t insertAfter, int32_t x, int32_t y, int32_t width, int32_t height,
                  uint32_t flags) {
  WindowState s;
  if (!Find(window, &s)) return false;
  Record("SetWindowPos",
         std::to_string(window) + " after=" + std::to_string(insertAfter) + " flags=" + std::to_string(flags));
  // SWP_FRAMECHANGED pushes the stored styles to the back end. ApplyGeometry then reports the
  // frame change even when the client stays put.
  if ((flags & SWP_FRAMECHANGED) != 0) s.backend->setStyle(s.nativeId, s.style, s.exStyle);
  // The z-order and the activation are the window manager's.
  Rect r = s.windowRect;
  // SWP_NOMOVE keeps the current position and SWP_NOSIZE keeps the current size. insertAfter is
  // only recorded.
  if ((flags & SWP_NOMOVE) == 0) r = {x, y, x + r.Width(), y + r.Height()};
  if ((flags & SWP_NOSIZE) == 0) {
    r.right = r.left + std::max(width, 0);
    r.bottom = r.top + std::max(height, 0);
  }
  ApplyGeometry(window, &r, (flags & SWP_FRAMECHANGED) != 0);
  return true;
}

int64_t DefWindowProc(WindowHandle window, uint32_t id, uint64_t wParam, int64_t lParam) {
  if (id == WM_NCLBUTTONDOWN && wParam == HTCAPTION) {
    MoveWithPointer(window, PointX(lParam), PointY(lParam));
    return 0;
  }
  if (id == WM_SYSCOMMAND) {
    ++g_sysCommandDefaults;
    // The low four bits of wParam are masked off before matching the command.
    switch (static_cast<uint32_t>(wParam) & 0xFFF0u) {
      case SC_CLOSE:
        SendMessage(window, WM_CLOSE, 0, 0);
        break;
      case SC_MINIMIZE:
        ShowWindow(window, SW_MINIMIZE);
        break;
      case SC_MAXIMIZE:
        ShowWindow(window, SW_MAXIMIZE);
        break;
      case SC_RESTORE:
        ShowWindow(window, SW_RESTORE);
        break;
      default:
        break;
    }
    return 0;
  }
  // Default closing destroys the window. Any other message gives 0 with no effect.
  if (id == WM_CLOSE) DestroyWindow(window);
  return 0;
}

bool InsertSystemMenuItem(WindowHandle window, uint32_t position, uint32_t id, std::string_view text) {
  WindowState s;
  if (!Find(window, &s)) return false;
  // When the back end has no system menu, this is reported once and false is returned. Otherwise
  // the item is only recorded and true is returned.
  if (!s.backend->systemMenu) {
    ReportUnavailable("the window menu item (the window manager owns that menu)");
    return false;
  }
  Record("InsertSystemMenuItem",
         std::to_string(window) + " " + std::to_string(position) + " " + std::to_string(id) + " " + Cp932ToUtf8(text));
  return true;
}

void DragAcceptFiles(WindowHandle window, bool accept) {
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    auto it = g_windows.find(window);
    if (it == g_windows.end()) return;
    it->second.acceptFiles = accept;
  }
  Record("DragAcceptFiles", std::to_string(window) + (accept ? " on" : " off"));
}

// Each distinct text is reported once until ResetWindows clears the set.
void ReportUnavailable(std::string_view what) {
  {
    std::lock_guard<std::mutex> lock(g_reportMutex);
    if (g_reported.count(what) != 0) return;
    g_reported.emplace(what);
  }
  Record("Unavailable", what);
  WriteErrorLine(std::string("vantir: not available on this desktop: ") + std::string(what));
}

void ScreenToClient(WindowHandle window, int32_t* x, int32_t* y) {
  WindowState state;
  if (!Find(window, &state)) return;
  int32_t ox = 0;
  int32_t oy = 0;
  ClientOriginOf(state, &ox, &oy);
  if (x) *x -= ox;
  if (y) *y -= oy;
}

// Nothing to repaint under a compositor.
void RedrawDesktop() { Record("RedrawDesktop", ""); }

// The scripted origin stays in effect for the life of the window, because nothing here clears
// originScripted.
void ScriptClientOrigin(WindowHandle window, int32_t x, int32_t y) {
  std::lock_guard<std::mutex> lock(g_windowMutex);
  auto it = g_windows.find(window);
  if (it == g_windows.end()) return;
  it->second.originX = x;
  it->second.originY = y;
  it->second.originScripted = true;
}

void ScriptIconic(WindowHandle window, bool iconic) {
  std::lock_guard<std::mutex> lock(g_windowMutex);
  auto it = g_windows.find(window);
  if (it != g_windows.end()) it->second.iconic = iconic;
}

void SetScreenSaverBlocked(bool blocked) {
  Record("ScreenSaverBlocked", blocked ? "1" : "0");
  detail::Installed().windows->screenSaver(blocked);
}

void SetWindowText(WindowHandle window, std::string_view titleCp932) {
  WindowState s;
  if (!Find(window, &s)) return;
  const std::string title = Cp932ToUtf8(titleCp932);
  Record("SetWindowText", std::to_string(window) + " " + title);
  s.backend->setTitle(s.nativeId, title);
}

bool SetWindowZOrder(WindowHandle window, ZOrder place, WindowHandle behind) {
  // The names are indexed by the ZOrder value, so their order must follow that enum's.
  static constexpr const char* PLACE_NAMES[] = {"topmost", "not-topmost", "top", "bottom", "behind"};
  WindowState s;
  if (!Find(window, &s)) return false;
  uint32_t behindId = 0;
  if (place == ZOrder::BEHIND) {
    WindowState other;
    if (!Find(behind, &other)) return false;
    behindId = other.nativeId;
  }
  Record("SetWindowZOrder", std::to_string(window) + " " + PLACE_NAMES[static_cast<int>(place)] +
                                (place == ZOrder::BEHIND ? " " + std::to_string(behind) : std::string()));
  // Topmost is recorded in the extended style before the back end is asked, so a later frame
  // change passes it on again.
  if (place == ZOrder::TOPMOST || place == ZOrder::NOT_TOPMOST) {
    // Being on top is part of the extended style, as a frame change
    // carries the style over again.
    std::lock_guard<std::mutex> lock(g_windowMutex);
    auto it = g_windows.find(window);
    if (it == g_windows.end()) return false;
    if (place == ZOrder::TOPMOST)
      it->second.exStyle |= WS_EX_TOPMOST;
    else
      it->second.exStyle &= ~WS_EX_TOPMOST;
  }
  if (s.backend->zOrder(s.nativeId, place, behindId)) return true;
  // Any failure from the back end is reported. The text names bottom or behind, with behind used
  // for every place other than bottom.
  ReportUnavailable(place == ZOrder::BOTTOM ? "a window put at the bottom (X11 only)"
                                            : "a window put behind another (X11 only)");
  return false;
}

bool FlashWindow(WindowHandle window, uint32_t count, uint32_t timeoutMs) {
  WindowState s;
  if (!Find(window, &s)) return false;
  Record("FlashWindow",
         std::to_string(window) + " count=" + std::to_string(count) + " timeout=" + std::to_string(timeoutMs));
  return s.backend->flash(s.nativeId);
}

bool SetWindowShape(WindowHandle window, const std::vector<Rect>* rectangles) {
  WindowState s;
  if (!Find(window, &s)) return false;
  std::string detail = std::to_string(window);
  if (rectangles == nullptr) {
    detail += " none";
  } else {
    detail += " " + std::to_string(rectangles->size());
    for (const Rect& r : *rectangles) detail += " " + RectText(r);
  }
  Record("SetWindowShape", detail);
  if (s.backend->shape(s.nativeId, rectangles)) return true;
  ReportUnavailable("window shapes (X11 only)");
  return false;
}

void SetForegroundWindow(WindowHandle window) {
  WindowState s;
  if (!Find(window, &s)) return;
  Record("SetForegroundWindow", std::to_string(window));
  s.backend->raise(s.nativeId);
}

void DisableTextInput(WindowHandle window) {
  WindowState s;
  if (!Find(window, &s)) return;
  Record("DisableTextInput", std::to_string(window));
  s.backend->stopTextInput(s.nativeId);
}

// The window is sized by the back end inside a foreign parent. Its rectangle sits at 0,0 with no
// frame, it is always marked visible, and no activation listener is started for it.
WindowHandle CreateForeignChildWindow(uint64_t parentId, const WindowCreateParams& params) {
  WindowState state;
  state.className = params.className;
  state.backend = detail::Installed().windows;
  state.owner = std::this_thread::get_id();
  state.style = params.style;
  state.exStyle = params.exStyle;
  state.visible = true;
  state.userData = params.userData;
  int32_t width = 0;
  int32_t height = 0;
  const bool made = state.backend->createForeignChild(parentId, params, &state.nativeId, &width, &height);
  Record("CreateForeignChildWindow",
         "parent=" + std::to_string(parentId) + " class=" + Cp932ToUtf8(params.className) + (made ? "" : " failed"));
  if (!made) return 0;
  state.windowRect = {0, 0, std::max(width, 0), std::max(height, 0)};
  state.client = state.windowRect;
  state.restoredClient = state.windowRect;
  WindowHandle handle = 0;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    handle = g_nextHandle++;
    g_windows[handle] = state;
  }
  SetCanvasSize(handle, state.client.Width(), state.client.Height());
  return handle;
}

bool DisplayFound() { return detail::Installed().windows->displayFound(); }

void DeliverWindowEvent(const NativeEvent& event) { DeliverEvent(event); }

void ServiceWindowEvents() {
  // Events are polled and handled only on the main thread. On other threads the call returns at
  // once.
  if (!IsMainThread()) return;
  std::vector<NativeEvent> events;
  detail::Installed().windows->pollEvents(&events);
  for (const NativeEvent& e : events) DeliverEvent(e);
  SampleCursorPos();
  PumpMovies();
  detail::ShowChangedCanvases();
}

void ServiceWindowRequests() {
  std::vector<WindowState> raise;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    if (g_raiseRequests.empty()) return;
    // Requests for destroyed windows are dropped, and requests owned by other threads stay queued
    // for those threads. The raises themselves run after the lock is released.
    for (auto it = g_raiseRequests.begin(); it != g_raiseRequests.end();) {
      auto w = g_windows.find(*it);
      if (w == g_windows.end()) {
        it = g_raiseRequests.erase(it);
      } else if (w->second.owner == std::this_thread::get_id()) {
        raise.push_back(w->second);
        it = g_raiseRequests.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const WindowState& w : raise) w.backend->raise(w.nativeId);
}

// The tables are swapped out under their locks. Back-end windows are then destroyed without any
// lock held, and no WM_DESTROY is sent for them.
void ResetWindows() {
  std::map<WindowHandle, WindowState> windows;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    windows.swap(g_windows);
    g_raiseRequests.clear();
    g_nextHandle = 1;
    g_appActive = false;
  }
  {
    std::lock_guard<std::mutex> lock(g_dropMutex);
    g_pendingDrops.clear();
  }
  {
    std::lock_guard<std::mutex> lock(g_reportMutex);
    g_reported.clear();
  }
  ScriptWindowCreationFailure(false);
  for (const auto& [handle, state] : windows) {
    StopActivationListener(handle);
    state.backend->destroy(state.nativeId);
  }
}

}  // namespace plat
