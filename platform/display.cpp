#include "platform/display.h"

#include "platform/backend_set.h"
#include "platform/display_backend.h"
#include "platform/record.h"

namespace plat {

bool DesktopMode(DisplayMode* mode) { return detail::Installed().display->desktopMode(mode); }

// Linux has no per-monitor DPI switch to make: the call succeeds.
bool SetPerMonitorDpiAware() {
  Record("SetPerMonitorDpiAware", "");
  return true;
}

bool QueryComposition(bool* enabled) { return detail::Installed().display->queryComposition(enabled); }

int32_t EnableComposition(bool on) { return detail::Installed().display->enableComposition(on); }

}  // namespace plat
