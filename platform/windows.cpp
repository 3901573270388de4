#include "platform/windows.h"

#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/backend.h"
#include "platform/cp932.h"
#include "platform/instance_lock.h"
#include "platform/messages.h"
#include "platform/record.h"
#ifdef VANTIR_HAVE_SDL
#include "platform/sdl/sdl_support.h"
#endif

namespace plat {
namespace {

struct WindowState {
  std::string className;
  uint32_t sdlId = 0;
  std::thread::id owner;
  int32_t originX = 0;  // headless: the scripted client origin
  int32_t originY = 0;
};

std::mutex g_windowMutex;
std::map<WindowHandle, WindowState> g_windows;
std::set<WindowHandle> g_raiseRequests;
WindowHandle g_nextHandle = 1;
bool g_failCreation = false;

}  // namespace

WindowHandle CreateWindow(const WindowCreateParams& params) {
  WindowState state;
  state.className = params.className;
  state.owner = std::this_thread::get_id();
  WindowHandle handle = 0;
  if (IsHeadless()) {
    bool fail = false;
    {
      std::lock_guard<std::mutex> lock(g_windowMutex);
      fail = g_failCreation;
    }
    Record("CreateWindow", "class=" + Cp932ToUtf8(params.className) + " title=" + Cp932ToUtf8(params.title) + " size=" +
                               std::to_string(params.clientWidth) + "x" + std::to_string(params.clientHeight) +
                               (params.visible ? " visible" : " hidden") + (fail ? " failed" : ""));
    if (fail) return 0;
  } else {
#ifdef VANTIR_HAVE_SDL
    state.sdlId = sdl::CreateWindow(Cp932ToUtf8(params.title), params.clientWidth, params.clientHeight, params.visible);
#endif
    if (state.sdlId == 0) return 0;
  }
  bool firstOfClass = true;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    for (const auto& [h, w] : g_windows) firstOfClass = firstOfClass && w.className != params.className;
    handle = g_nextHandle++;
    g_windows[handle] = state;
  }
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
    g_raiseRequests.erase(window);
  }
  StopActivationListener(window);
  if (IsHeadless()) Record("DestroyWindow", std::to_string(window));
#ifdef VANTIR_HAVE_SDL
  if (state.sdlId != 0) sdl::DestroyWindow(state.sdlId);
#endif
}

bool IsWindow(WindowHandle window) {
  std::lock_guard<std::mutex> lock(g_windowMutex);
  return g_windows.count(window) != 0;
}

void RequestRaiseWindow(WindowHandle window) {
  if (IsHeadless()) {
    Record("RaiseWindow", std::to_string(window));
    return;
  }
  std::lock_guard<std::mutex> lock(g_windowMutex);
  if (g_windows.count(window) != 0) g_raiseRequests.insert(window);
}

void ShowWindow(WindowHandle window, int32_t showCommand) {
  uint32_t sdlId = 0;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    auto it = g_windows.find(window);
    if (it == g_windows.end()) return;
    sdlId = it->second.sdlId;
  }
  if (IsHeadless()) {
    Record("ShowWindow", std::to_string(window) + " " + std::to_string(showCommand) +
                             (IsMainThread() ? " main-thread" : " other-thread"));
    return;
  }
#ifdef VANTIR_HAVE_SDL
  if (sdlId != 0) sdl::ShowWindow(sdlId, showCommand != 0);
#else
  (void)sdlId;
#endif
}

void ScreenToClient(WindowHandle window, int32_t* x, int32_t* y) {
  int32_t ox = 0;
  int32_t oy = 0;
  uint32_t sdlId = 0;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    auto it = g_windows.find(window);
    if (it == g_windows.end()) return;
    ox = it->second.originX;
    oy = it->second.originY;
    sdlId = it->second.sdlId;
  }
#ifdef VANTIR_HAVE_SDL
  if (!IsHeadless() && sdlId != 0) sdl::WindowPosition(sdlId, &ox, &oy);
#else
  (void)sdlId;
#endif
  if (x) *x -= ox;
  if (y) *y -= oy;
}

void RedrawDesktop() {
  if (IsHeadless()) Record("RedrawDesktop", "");
}

void ScriptClientOrigin(WindowHandle window, int32_t x, int32_t y) {
  std::lock_guard<std::mutex> lock(g_windowMutex);
  auto it = g_windows.find(window);
  if (it == g_windows.end()) return;
  it->second.originX = x;
  it->second.originY = y;
}

void ServiceWindowRequests() {
  std::set<uint32_t> raise;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    if (g_raiseRequests.empty()) return;
    for (auto it = g_raiseRequests.begin(); it != g_raiseRequests.end();) {
      auto w = g_windows.find(*it);
      if (w == g_windows.end()) {
        it = g_raiseRequests.erase(it);
      } else if (w->second.owner == std::this_thread::get_id()) {
        raise.insert(w->second.sdlId);
        it = g_raiseRequests.erase(it);
      } else {
        ++it;
      }
    }
  }
#ifdef VANTIR_HAVE_SDL
  for (const uint32_t id : raise) sdl::RaiseWindow(id);
#endif
}

void ScriptWindowCreationFailure(bool fail) {
  std::lock_guard<std::mutex> lock(g_windowMutex);
  g_failCreation = fail;
}

void ResetWindows() {
  std::map<WindowHandle, WindowState> windows;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    windows.swap(g_windows);
    g_raiseRequests.clear();
    g_nextHandle = 1;
    g_failCreation = false;
  }
  for (const auto& [handle, state] : windows) {
    StopActivationListener(handle);
#ifdef VANTIR_HAVE_SDL
    if (state.sdlId != 0) sdl::DestroyWindow(state.sdlId);
#endif
  }
}

}  // namespace plat
