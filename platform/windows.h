// Top-level windows: creation with a class name and a title, destruction,
// and bringing a window to the front. The first window of a class answers
// the activation requests of other processes for that class name
// (platform/instance_lock.h). Texts are CP932. The headless back end records
// every call and makes no window; the real one makes an SDL window.
#pragma once
#include <cstdint>
#include <string>

#include "platform/messages.h"

namespace plat {

struct WindowCreateParams {
  std::string className;  // CP932
  std::string title;      // CP932
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  bool visible = false;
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
// Shows (showCommand 5, SW_SHOW, or any non-zero) or hides (0) a window.
// Main thread.
void ShowWindow(WindowHandle window, int32_t showCommand);
// Whether the window is minimised; false for 0 or a stale handle. Any
// thread.
bool IsIconic(WindowHandle window);
// Converts a screen position to the window's client coordinates.
void ScreenToClient(WindowHandle window, int32_t* x, int32_t* y);
// Asks the whole desktop to repaint; nothing to do under a compositor.
void RedrawDesktop();
// Carries out raise requests (called by the message functions).
void ServiceWindowRequests();

// Headless only: where the client area of a window starts on the screen.
void ScriptClientOrigin(WindowHandle window, int32_t x, int32_t y);
// Headless only: the window counts as minimised while set.
void ScriptIconic(WindowHandle window, bool iconic);
// Headless only: the next window creations fail while set.
void ScriptWindowCreationFailure(bool fail);

void ResetWindows();

}  // namespace plat
