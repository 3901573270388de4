/*
 * Routes display queries and full-screen switches to the installed display back end, turning
 * window handles into native ids. When the back end does not place full-screen windows itself,
 * this code sizes the window to cover its display after entering and undoes that placement on
 * leaving, through the window layer. Full-screen changes and the DPI call are recorded.
 */
#include "platform/desktop/display.h"

#include <string>

#include "platform/core/backend_set.h"
#include "platform/core/record.h"
#include "platform/desktop/display_backend.h"
#include "platform/desktop/windows_backend.h"

namespace plat {

bool DesktopMode(DisplayMode* mode) { return detail::Installed().display->desktopMode(mode); }

int32_t DisplayOfWindow(WindowHandle window) {
  return detail::Installed().display->displayOfWindow(detail::NativeWindowId(window));
}

// Reading into locals first means a failing back end leaves *bounds and *current untouched; either
// pointer may be null.
bool GetDisplayBounds(int32_t display, Rect* bounds, DisplayMode* current) {
  Rect r;
  DisplayMode m;
  if (!detail::Installed().display->displayBounds(display, &r, &m)) return false;
  if (bounds) *bounds = r;
  if (current) *current = m;
  return true;
}

std::vector<DisplayMode> ListDisplayModes(int32_t display) {
  return detail::Installed().display->displayModes(display);
}

namespace {
std::string ModeText(const DisplayMode& m) {
  return std::to_string(m.width) + "x" + std::to_string(m.height) + "x" + std::to_string(m.bitsPerPixel);
}
}  // namespace

bool EnterWindowFullScreen(WindowHandle window, const DisplayMode* mode) {
  const detail::DisplayBackend& backend = *detail::Installed().display;
  const bool done = backend.fullScreen(detail::NativeWindowId(window), true, mode);
  // The record names the window, the requested mode or "desktop", and ends in " refused" when the
  // back end declined.
  Record("EnterWindowFullScreen",
         std::to_string(window) + " " + (mode != nullptr ? ModeText(*mode) : "desktop") + (done ? "" : " refused"));
  Rect bounds;
  DisplayMode current;
  // The window is placed here only after success, only when the back end leaves placement to the
  // shared part, and only when the display's bounds can be read.
  if (done && !backend.placesFullScreenWindows && GetDisplayBounds(DisplayOfWindow(window), &bounds, &current)) {
    // The client area covers the display, in the mode switched to.
    const DisplayMode& shown = mode != nullptr ? *mode : current;
    bounds.right = bounds.left + shown.width;
    bounds.bottom = bounds.top + shown.height;
    detail::PlaceWindowFullScreen(window, &bounds);
  }
  return done;
}

void LeaveWindowFullScreen(WindowHandle window) {
  const detail::DisplayBackend& backend = *detail::Installed().display;
  backend.fullScreen(detail::NativeWindowId(window), false, nullptr);
  Record("LeaveWindowFullScreen", std::to_string(window));
  // Called with no rectangle, to undo the placement that EnterWindowFullScreen makes when the back
  // end leaves placement to the shared part.
  if (!backend.placesFullScreenWindows) detail::PlaceWindowFullScreen(window, nullptr);
}

// Linux has no per-monitor DPI switch to make: the call succeeds.
bool SetPerMonitorDpiAware() {
  Record("SetPerMonitorDpiAware", "");
  return true;
}

bool QueryComposition(bool* enabled) { return detail::Installed().display->queryComposition(enabled); }

int32_t EnableComposition(bool on) { return detail::Installed().display->enableComposition(on); }

}  // namespace plat
