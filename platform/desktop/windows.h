// Top-level windows: creation with a class name, a title and a style,
// their geometry, show states and default message processing, dropped
// files, and bringing a window to the front. The first window of a class
// answers the activation requests of other processes for that class name
// (platform/files/instance_lock.h). Texts are CP932.
//
// Geometry changes the engine makes (MoveWindow, SetWindowPos, a style
// change with SWP_FRAMECHANGED, a show state) dispatch WM_WINDOWPOSCHANGED,
// WM_MOVE and WM_SIZE to the window's procedure at once, with the requested
// geometry, and the screen's later echo of the same change is dropped; only
// changes the window manager imposes arrive as new messages, dispatched
// while the main thread reads its messages. The headless back end records
// every call and keeps the geometry itself (its frame is that of a common
// desktop theme); the real one makes SDL windows, whose frame belongs to the
// window manager and adds nothing to the geometry seen here.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/messages.h"

namespace plat {

// Window styles (GWL_STYLE) and extended styles (GWL_EXSTYLE).
inline constexpr uint32_t WS_POPUP = 0x80000000u;
inline constexpr uint32_t WS_CLIPCHILDREN = 0x02000000u;
inline constexpr uint32_t WS_CAPTION = 0x00C00000u;
inline constexpr uint32_t WS_SYSMENU = 0x00080000u;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000u;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000u;
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000u;
inline constexpr uint32_t WS_EX_TOPMOST = 0x00000008u;
inline constexpr uint32_t WS_EX_TOOLWINDOW = 0x00000080u;

inline constexpr int32_t GWL_STYLE = -16;
inline constexpr int32_t GWL_EXSTYLE = -20;

// SetWindowPos flags and places in the z-order.
inline constexpr uint32_t SWP_NOSIZE = 0x0001;
inline constexpr uint32_t SWP_NOMOVE = 0x0002;
inline constexpr uint32_t SWP_NOZORDER = 0x0004;
inline constexpr uint32_t SWP_NOACTIVATE = 0x0010;
inline constexpr uint32_t SWP_FRAMECHANGED = 0x0020;
inline constexpr uint32_t SWP_NOOWNERZORDER = 0x0200;
inline constexpr int32_t HWND_TOP = 0;
inline constexpr int32_t HWND_NOTOPMOST = -2;

// Show commands.
inline constexpr int32_t SW_HIDE = 0;
inline constexpr int32_t SW_MAXIMIZE = 3;
inline constexpr int32_t SW_SHOW = 5;
inline constexpr int32_t SW_MINIMIZE = 6;
inline constexpr int32_t SW_RESTORE = 9;

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

// What WM_GETMINMAXINFO asks the procedure to fill (its lParam).
struct MinMaxInfo {
  int32_t maxSizeX = 0, maxSizeY = 0;
  int32_t maxPositionX = 0, maxPositionY = 0;
  int32_t minTrackX = 0, minTrackY = 0;
  int32_t maxTrackX = 0, maxTrackY = 0;
};

inline constexpr int32_t USE_DEFAULT_POSITION = INT32_MIN;

struct WindowCreateParams {
  std::string className;  // CP932
  std::string title;      // CP932
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  // Top-left corner of the window (frame included) on the screen;
  // USE_DEFAULT_POSITION lets the system place it.
  int32_t x = USE_DEFAULT_POSITION;
  int32_t y = USE_DEFAULT_POSITION;
  uint32_t style = 0;  // no frame
  uint32_t exStyle = 0;
  bool visible = false;
  // A pseudo-window has no place on the screen in any back end: it keeps
  // its geometry, show state, menu bar and procedure as the headless
  // windows do (the full-screen menu bar's host, drawn by its owner: while
  // shown, its bar is drawn over the top of the owner's client area).
  bool pseudo = false;
  WindowHandle owner = 0;  // the window this one belongs to (0: none)
  // Kept with the window, read back by GetWindowUserData.
  void* userData = nullptr;
};

// The new window, or 0 when it could not be made.
WindowHandle CreateWindow(const WindowCreateParams& params);
// Destroys a window; 0 or a stale handle is ignored.
void DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);
// Restores the window when it is minimised and brings it to the front. Any
// thread may ask; the real back end acts on the thread that made the window
// when that thread next reads messages.
void RequestRaiseWindow(WindowHandle window);
// Shows (SW_SHOW or any other non-zero command), hides (SW_HIDE),
// minimises (SW_MINIMIZE), maximises to the work area (SW_MAXIMIZE) or
// restores (SW_RESTORE) a window. Main thread.
void ShowWindow(WindowHandle window, int32_t showCommand);
bool IsWindowVisible(WindowHandle window);
bool IsIconic(WindowHandle window);
bool IsZoomed(WindowHandle window);

// The record a window keeps for its owner (null for an unknown window).
void* GetWindowUserData(WindowHandle window);

// GWL_STYLE or GWL_EXSTYLE; 0 for an unknown window or index.
uint32_t GetWindowLong(WindowHandle window, int32_t index);
// Sets the style and returns the previous one. The frame follows only with
// SetWindowPos(SWP_FRAMECHANGED).
uint32_t SetWindowLong(WindowHandle window, int32_t index, uint32_t value);

// Grows a client rectangle to the window rectangle of that style.
void AdjustWindowRectEx(Rect* rect, uint32_t style, uint32_t exStyle);
// The window rectangle (frame included) and the client rectangle (origin 0,
// 0) of a window; false for an unknown window.
bool GetWindowRect(WindowHandle window, Rect* rect);
bool GetClientRect(WindowHandle window, Rect* rect);
// The part of the desktop that windows may cover (without panels); false
// when it cannot be read.
bool GetWorkArea(Rect* rect);

// Moves and sizes the window (frame included); dispatches the geometry
// messages at once.
bool MoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
// SetWindowPos with SWP_* flags; insertAfter HWND_TOP or HWND_NOTOPMOST.
bool SetWindowPos(WindowHandle window, int32_t insertAfter, int32_t x, int32_t y, int32_t width, int32_t height,
                  uint32_t flags);

// The default processing of a message: WM_SYSCOMMAND carries out SC_CLOSE
// (sends WM_CLOSE), SC_MINIMIZE, SC_MAXIMIZE and SC_RESTORE; WM_CLOSE
// destroys the window; WM_NCLBUTTONDOWN on HTCAPTION moves the window as a
// drag of its caption does, from the press at the client position in lParam
// until the left button is released (the real back end through the window
// manager's move, or by following the pointer itself where there is no
// window manager; headless records it; nothing when the button is already
// up); everything else returns 0.
int64_t DefWindowProc(WindowHandle window, uint32_t id, uint64_t wParam, int64_t lParam);

// An item in the window's system menu. The window manager owns that menu on
// this desktop: the real back end reports it unavailable (once) and returns
// false; headless records the item.
bool InsertSystemMenuItem(WindowHandle window, uint32_t position, uint32_t id, std::string_view text);
// Lets the window take dropped files (WM_DROPFILES).
void DragAcceptFiles(WindowHandle window, bool accept);

// A capability this desktop does not have: one line on standard error the
// first time it is named.
void ReportUnavailable(std::string_view what);

// Keeps the desktop's screensaver from starting while blocked.
void SetScreenSaverBlocked(bool blocked);

// ---- The window command's requests ---------------------------------------
// The title bar's text.
void SetWindowText(WindowHandle window, std::string_view titleCp932);
// Places in the z-order: always on top (WS_EX_TOPMOST set), no longer on
// top, the top of the normal windows (which also activates: the desktop
// raises only with the focus), the bottom, or directly behind another
// window. BOTTOM and BEHIND need an X11 desktop; elsewhere they are
// reported unavailable and false.
enum class ZOrder { TOPMOST, NOT_TOPMOST, TOP, BOTTOM, BEHIND };
bool SetWindowZOrder(WindowHandle window, ZOrder place, WindowHandle behind = 0);
// Draws the user's attention to the window (its task-bar entry); the
// desktop has no count or timeout, they are recorded only. False when the
// desktop cannot.
bool FlashWindow(WindowHandle window, uint32_t count, uint32_t timeoutMs);
// Gives the window the outline of these rectangles (client coordinates;
// empty: nothing of it is shown) or, with null, its plain rectangle again.
// Needs an X11 desktop: elsewhere reported unavailable and false.
bool SetWindowShape(WindowHandle window, const std::vector<Rect>* rectangles);
// Brings the window to the front with the focus, at once (main thread).
void SetForegroundWindow(WindowHandle window);
// Turns text input (the input method) off for the window.
void DisableTextInput(WindowHandle window);

// A window of this program inside a window of another program, named by
// its system id (the screensaver preview): as large as that window and
// shown. The real back end cannot embed in a
// foreign window on this desktop and returns 0; headless records the parent
// and makes a window of PREVIEW_WIDTH x PREVIEW_HEIGHT.
inline constexpr int32_t PREVIEW_WIDTH = 152;
inline constexpr int32_t PREVIEW_HEIGHT = 112;
WindowHandle CreateForeignChildWindow(uint64_t parentId, const WindowCreateParams& params);

// Whether there is a screen for the windows: headless, always; the real
// back end needs DISPLAY or WAYLAND_DISPLAY (or a video driver named in
// SDL_VIDEODRIVER) and a display it can reach there.
bool DisplayFound();

// Reads the window manager's events and dispatches or posts their messages
// (main thread; PeekMessage calls it), reads the cursor for the other
// threads, plays the movies on, then shows the canvases that changed.
void ServiceWindowEvents();
// Converts a screen position to the window's client coordinates.
void ScreenToClient(WindowHandle window, int32_t* x, int32_t* y);
// Asks the whole desktop to repaint; nothing to do under a compositor.
void RedrawDesktop();
// Carries out raise requests (called by the message functions).
void ServiceWindowRequests();

// Delivers one event as the real back end reads it from the window manager
// (tests drive the headless windows with it).
struct NativeEvent;
void DeliverWindowEvent(const NativeEvent& event);

// Headless only: where the client area of a window starts on the screen.
void ScriptClientOrigin(WindowHandle window, int32_t x, int32_t y);
// Headless only: the window counts as minimised while set.
void ScriptIconic(WindowHandle window, bool iconic);
// Headless only: the next window creations fail while set.
void ScriptWindowCreationFailure(bool fail);

void ResetWindows();

}  // namespace plat
