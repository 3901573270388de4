// Window messages: a queue of Win32-shaped messages with posting, peeking,
// waiting and dispatch to a per-window procedure. The headless back end has
// only what was posted; the real one adds the translated SDL events.
#pragma once
#include <cstdint>
#include <functional>

namespace plat {

using WindowHandle = uint32_t;  // 0 = none

inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uint32_t WM_APP = 0x8000;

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
