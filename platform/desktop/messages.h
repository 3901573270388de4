// Window messages: a queue of Win32-shaped messages with posting, peeking,
// waiting and dispatch to a per-window procedure. The headless back end has
// only what was posted; the real one adds the translated SDL events.
#pragma once
#include <cstdint>
#include <functional>

namespace plat {

using WindowHandle = uint32_t;  // 0 = none

inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;      // lParam: client origin, x low word, y high word
inline constexpr uint32_t WM_SIZE = 0x0005;      // wParam SIZE_*; lParam: client width, height
inline constexpr uint32_t WM_ACTIVATE = 0x0006;  // low word of wParam: WA_*
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr uint32_t WM_ACTIVATEAPP = 0x001C;    // wParam 1 active, 0 not
inline constexpr uint32_t WM_GETMINMAXINFO = 0x0024;  // lParam: MinMaxInfo*
inline constexpr uint32_t WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr uint32_t WM_DISPLAYCHANGE = 0x007E;
inline constexpr uint32_t WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr uint32_t WM_NCLBUTTONUP = 0x00A2;
inline constexpr uint32_t WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;  // wParam: virtual key
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;  // wParam: SC_* (low four bits free)
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;   // lParam: client position as for WM_MOVE
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;  // high word of wParam: signed steps x 120
inline constexpr uint32_t WM_SIZING = 0x0214;      // wParam WMSZ_*; lParam: Rect* of the window
inline constexpr uint32_t WM_EXITSIZEMOVE = 0x0232;
inline constexpr uint32_t WM_DROPFILES = 0x0233;  // wParam: DropHandle
inline constexpr uint32_t MM_MCINOTIFY = 0x03B9;
inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uint32_t WM_APP = 0x8000;

// WM_SYSCOMMAND commands.
inline constexpr uint32_t SC_SIZE = 0xF000;
inline constexpr uint32_t SC_MINIMIZE = 0xF020;
inline constexpr uint32_t SC_MAXIMIZE = 0xF030;
inline constexpr uint32_t SC_CLOSE = 0xF060;
inline constexpr uint32_t SC_RESTORE = 0xF120;
inline constexpr uint32_t SC_SCREENSAVE = 0xF140;

// WM_SIZE kinds.
inline constexpr uint64_t SIZE_RESTORED = 0;
inline constexpr uint64_t SIZE_MINIMIZED = 1;
inline constexpr uint64_t SIZE_MAXIMIZED = 2;

// WM_ACTIVATE states.
inline constexpr uint64_t WA_INACTIVE = 0;
inline constexpr uint64_t WA_ACTIVE = 1;

// WM_SIZING edges.
inline constexpr uint64_t WMSZ_LEFT = 1;
inline constexpr uint64_t WMSZ_RIGHT = 2;
inline constexpr uint64_t WMSZ_TOP = 3;
inline constexpr uint64_t WMSZ_TOPLEFT = 4;
inline constexpr uint64_t WMSZ_TOPRIGHT = 5;
inline constexpr uint64_t WMSZ_BOTTOM = 6;
inline constexpr uint64_t WMSZ_BOTTOMLEFT = 7;
inline constexpr uint64_t WMSZ_BOTTOMRIGHT = 8;

// Virtual keys the window layer itself tells apart.
inline constexpr uint32_t VK_MENU = 0x12;  // Alt
inline constexpr uint32_t VK_F10 = 0x79;

// The caption hit of WM_NCLBUTTONDOWN, one notch of the wheel, and the
// button bits of a mouse message's wParam.
inline constexpr uint64_t HTCAPTION = 2;
inline constexpr int32_t WHEEL_DELTA = 120;
inline constexpr uint64_t MK_LBUTTON = 0x0001;
inline constexpr uint64_t MK_RBUTTON = 0x0002;
inline constexpr uint64_t MK_MBUTTON = 0x0010;

// A client position packed as WM_MOVE and the mouse messages carry it.
inline int64_t PackPoint(int32_t x, int32_t y) {
  return static_cast<int64_t>((static_cast<uint32_t>(y) & 0xFFFFu) << 16 | (static_cast<uint32_t>(x) & 0xFFFFu));
}
inline int32_t PointX(int64_t lParam) { return static_cast<int16_t>(lParam & 0xFFFF); }
inline int32_t PointY(int64_t lParam) { return static_cast<int16_t>((lParam >> 16) & 0xFFFF); }

struct Message {
  WindowHandle window = 0;
  uint32_t id = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
};

using WindowProc = int64_t (*)(WindowHandle window, uint32_t id, uint64_t wParam, int64_t lParam);

// True when a message is waiting; with remove the message is taken.
bool PeekMessage(Message* out, bool remove);
// Waits for the next message and takes it; false when it is WM_QUIT. The
// headless back end never waits: an empty queue reads as WM_QUIT-free idle
// and returns a null message with true.
bool GetMessage(Message* out);
void TranslateMessage(const Message& message);
int64_t DispatchMessage(const Message& message);
// Calls the window's procedure at once (0 when it has none).
int64_t SendMessage(WindowHandle window, uint32_t id, uint64_t wParam, int64_t lParam);
bool PostMessage(WindowHandle window, uint32_t id, uint64_t wParam, int64_t lParam);
void PostQuitMessage(int exitCode);

void SetWindowProc(WindowHandle window, WindowProc proc);

// Window, menu and dialog work belongs to the thread that pumps the
// messages (the main thread). MarkMainThread names the calling thread as
// that thread. RunOnMainThread runs fn there and returns once it has run:
// at once when called on the main thread or before any thread was marked,
// otherwise it waits until the main thread services the call (every
// PeekMessage does, and so does ServiceMainThreadCalls). Returns false
// without running fn once the main thread stopped taking calls.
void MarkMainThread();
bool IsMainThread();
bool RunOnMainThread(const std::function<void()>& fn);
// Runs the calls waiting for the main thread; does nothing elsewhere.
void ServiceMainThreadCalls();
// The main thread takes no more calls: waiting callers return false.
void StopMainThreadCalls();

void ResetMessages();

}  // namespace plat
