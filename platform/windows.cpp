/*
 * A registry maps each handle to the back end that made the window and its native id, all under
 * one mutex. Each call copies the entry under the lock and calls the back end only after releasing
 * it. Raise requests from any thread wait in a set until the thread that made the window calls
 * ServiceWindowRequests. ResetWindows destroys every window and numbers handles from 1 again.
 */
#include "platform/windows.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend_set.h"
#include "platform/instance_lock.h"
#include "platform/messages.h"
#include "platform/record.h"
#include "platform/windows_backend.h"

namespace plat {
namespace {

struct WindowState {
  std::string className;
  // The back end that made the window; every later call for the window
  // goes to it.
  const detail::WindowsBackend* backend = nullptr;
  uint32_t nativeId = 0;
  // The thread that called CreateWindow; only it carries out raise requests for the window.
  std::thread::id owner;
  int32_t originX = 0;  // the scripted client origin
  int32_t originY = 0;
  bool iconic = false;  // scripted
};

std::mutex g_windowMutex;
std::map<WindowHandle, WindowState> g_windows;
std::set<WindowHandle> g_raiseRequests;
// Handles start at 1, so 0 stays free to mean failure.
WindowHandle g_nextHandle = 1;

}  // namespace

WindowHandle CreateWindow(const WindowCreateParams& params) {
  WindowState state;
  state.className = params.className;
  state.backend = detail::Installed().windows;
  state.owner = std::this_thread::get_id();
  // The back end is asked before a handle is taken, so a failed creation uses no number and leaves
  // no entry.
  if (!state.backend->create(params, &state.nativeId)) return 0;
  WindowHandle handle = 0;
  bool firstOfClass = true;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    // Only a window whose class name no live window shares starts the activation listener.
    for (const auto& [h, w] : g_windows) firstOfClass = firstOfClass && w.className != params.className;
    handle = g_nextHandle++;
    g_windows[handle] = state;
  }
  // Started outside the lock; an empty class name never listens.
  if (firstOfClass && !params.className.empty()) ListenForActivation(params.className, handle);
  return handle;
}

void DestroyWindow(WindowHandle window) {
  WindowState state;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    auto it = g_windows.find(window);
    if (it == g_windows.end()) return;
    state = it->second;
    g_windows.erase(it);
    // A pending raise for the destroyed handle is dropped with it.
    g_raiseRequests.erase(window);
  }
  StopActivationListener(window);
  Record("DestroyWindow", std::to_string(window));
  state.backend->destroy(state.nativeId);
}

bool IsWindow(WindowHandle window) {
  std::lock_guard<std::mutex> lock(g_windowMutex);
  return g_windows.count(window) != 0;
}

void RequestRaiseWindow(WindowHandle window) {
  Record("RaiseWindow", std::to_string(window));
  std::lock_guard<std::mutex> lock(g_windowMutex);
  // A request for an unknown handle is recorded but not queued.
  if (g_windows.count(window) != 0) g_raiseRequests.insert(window);
}

void ShowWindow(WindowHandle window, int32_t showCommand) {
  WindowState state;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    auto it = g_windows.find(window);
    if (it == g_windows.end()) return;
    state = it->second;
  }
  Record("ShowWindow", std::to_string(window) + " " + std::to_string(showCommand) +
                           (IsMainThread() ? " main-thread" : " other-thread"));
  state.backend->show(state.nativeId, showCommand != 0);
}

void ScreenToClient(WindowHandle window, int32_t* x, int32_t* y) {
  WindowState state;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    auto it = g_windows.find(window);
    if (it == g_windows.end()) return;
    state = it->second;
  }
  int32_t ox = state.originX;
  int32_t oy = state.originY;
  // The scripted origin is the starting value the back end may replace: origin (100, 50) turns
  // screen (130, 70) into client (30, 20).
  state.backend->clientOrigin(state.nativeId, &ox, &oy);
  if (x) *x -= ox;
  if (y) *y -= oy;
}

bool IsIconic(WindowHandle window) {
  WindowState state;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    auto it = g_windows.find(window);
    if (it == g_windows.end()) return false;
    state = it->second;
  }
  return state.backend->iconic(state.nativeId, state.iconic);
}

void ScriptIconic(WindowHandle window, bool iconic) {
  std::lock_guard<std::mutex> lock(g_windowMutex);
  auto it = g_windows.find(window);
  if (it != g_windows.end()) it->second.iconic = iconic;
}

// Nothing to repaint under a compositor.
void RedrawDesktop() { Record("RedrawDesktop", ""); }

void ScriptClientOrigin(WindowHandle window, int32_t x, int32_t y) {
  std::lock_guard<std::mutex> lock(g_windowMutex);
  auto it = g_windows.find(window);
  if (it == g_windows.end()) return;
  it->second.originX = x;
  it->second.originY = y;
}

void ServiceWindowRequests() {
  std::vector<WindowState> raise;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    if (g_raiseRequests.empty()) return;
    // Requests for windows of other threads stay queued for their owners; requests for destroyed
    // handles are dropped.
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
  // Raised after the lock is released, like every back-end call.
  for (const WindowState& w : raise) w.backend->raise(w.nativeId);
}

void ResetWindows() {
  std::map<WindowHandle, WindowState> windows;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    // Swapping out the map lets the windows be destroyed without holding the lock.
    windows.swap(g_windows);
    g_raiseRequests.clear();
    g_nextHandle = 1;
  }
  ScriptWindowCreationFailure(false);
  for (const auto& [handle, state] : windows) {
    StopActivationListener(handle);
    state.backend->destroy(state.nativeId);
  }
}

}  // namespace plat
