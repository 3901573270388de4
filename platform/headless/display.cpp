// The headless displays: a scripted desktop mode and composition switch;
// every call is recorded. No window manager places a window in full
// screen: the shared part does.
#include "platform/desktop/display.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/core/record.h"
#include "platform/desktop/display_backend.h"

namespace plat {
namespace {
// This is the desktop mode reported from the start and again after ResetDisplay.
constexpr DisplayMode DEFAULT_DESKTOP{1920, 1080, 32, 60};

// g_mutex guards every scripted value below, both for the script calls and for the backend
// functions.
std::mutex g_mutex;
DisplayMode g_desktop = DEFAULT_DESKTOP;
bool g_compositionAvailable = true;
bool g_compositionEnabled = false;
std::vector<DisplayMode> g_modes;  // empty: the desktop's mode alone
// When this is set, a request to turn full screen on fails. Turning it off succeeds either way.
bool g_fullScreenRefused = false;

// A width of zero or less means there is no desktop. The function then returns false, leaves *mode
// untouched and records "none".
bool ScriptedDesktopMode(DisplayMode* mode) {
  DisplayMode scripted;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The mode is copied under the lock, and the record is formatted after the lock is released.
    scripted = g_desktop;
  }
  const bool present = scripted.width > 0;
  if (present) *mode = scripted;
  Record("DesktopMode", present ? std::to_string(scripted.width) + "x" + std::to_string(scripted.height) + "x" +
                                      std::to_string(scripted.bitsPerPixel) + "@" + std::to_string(scripted.refreshHz)
                                : std::string("none"));
  return present;
}

// One display, at the origin, in the desktop's mode.
int32_t FirstDisplay(uint32_t) { return 0; }

// Only display 0 exists. Its bounds start at the origin and span the desktop's width and height.
// Without a desktop, the call returns false.
bool ScriptedDisplayBounds(int32_t display, Rect* bounds, DisplayMode* current) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (display != 0 || g_desktop.width <= 0) return false;
  *bounds = {0, 0, g_desktop.width, g_desktop.height};
  *current = g_desktop;
  return true;
}

// A display other than 0, or no desktop at all, yields an empty list.
std::vector<DisplayMode> ScriptedModes(int32_t display) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (display != 0 || g_desktop.width <= 0) return {};
  if (g_modes.empty()) return {g_desktop};
  return g_modes;
}

// The display and mode arguments are ignored. Only the scripted refusal decides, and only for
// switching on.
bool ScriptedFullScreen(uint32_t, bool on, const DisplayMode*) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return !on || !g_fullScreenRefused;
}

// When composition is missing, *enabled is left untouched and the query is recorded as "missing".
bool ScriptedComposition(bool* enabled) {
  bool available = false;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    available = g_compositionAvailable;
    if (available) *enabled = g_compositionEnabled;
  }
  Record("QueryComposition", available ? (*enabled ? "enabled" : "disabled") : "missing");
  return available;
}

// This stores the new state even while composition is scripted as unavailable. A later
// ScriptComposition overwrites it.
int32_t SwitchComposition(bool on) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_compositionEnabled = on;
  }
  Record("EnableComposition", on ? "on" : "off");
  return 0;
}
}  // namespace

const detail::DisplayBackend detail::HEADLESS_DISPLAY = {
    .desktopMode = ScriptedDesktopMode,
    .displayOfWindow = FirstDisplay,
    .displayBounds = ScriptedDisplayBounds,
    .displayModes = ScriptedModes,
    .fullScreen = ScriptedFullScreen,
    .placesFullScreenWindows = false,
    .queryComposition = ScriptedComposition,
    .enableComposition = SwitchComposition,
};

void ScriptDesktopMode(const DisplayMode& mode) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_desktop = mode;
}

// An empty vector brings back the single desktop-mode answer.
void ScriptDisplayModes(const std::vector<DisplayMode>& modes) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_modes = modes;
}

void ScriptFullScreenRefused(bool refused) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fullScreenRefused = refused;
}

void ScriptComposition(bool available, bool enabled) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_compositionAvailable = available;
  g_compositionEnabled = enabled;
}

// This restores every scripted value to its start value, under one lock.
void ResetDisplay() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_desktop = DEFAULT_DESKTOP;
  g_compositionAvailable = true;
  g_compositionEnabled = false;
  g_modes.clear();
  g_fullScreenRefused = false;
}

}  // namespace plat
