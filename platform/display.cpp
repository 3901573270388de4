#include "platform/display.h"

#include <mutex>
#include <string>

#include "platform/backend.h"
#include "platform/record.h"

#ifdef VANTIR_HAVE_SDL
#include "platform/sdl/sdl_support.h"
#endif

namespace plat {
namespace {
constexpr DisplayMode kDefaultDesktop{1920, 1080, 32, 60};

std::mutex g_mutex;
DisplayMode g_desktop = kDefaultDesktop;
bool g_compositionAvailable = true;
bool g_compositionEnabled = false;
}  // namespace

bool DesktopMode(DisplayMode* mode) {
  if (!IsHeadless()) {
#ifdef VANTIR_HAVE_SDL
    return sdl::DesktopMode(&mode->width, &mode->height, &mode->bitsPerPixel, &mode->refreshHz);
#else
    return false;
#endif
  }
  DisplayMode scripted;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    scripted = g_desktop;
  }
  const bool present = scripted.width > 0;
  if (present) *mode = scripted;
  Record("DesktopMode", present ? std::to_string(scripted.width) + "x" + std::to_string(scripted.height) + "x" +
                                      std::to_string(scripted.bitsPerPixel) + "@" + std::to_string(scripted.refreshHz)
                                : std::string("none"));
  return present;
}

bool SetPerMonitorDpiAware() {
  if (IsHeadless()) Record("SetPerMonitorDpiAware", "");
  return true;
}

bool QueryComposition(bool* enabled) {
  if (!IsHeadless()) {
    *enabled = false;
    return true;
  }
  bool available = false;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    available = g_compositionAvailable;
    if (available) *enabled = g_compositionEnabled;
  }
  Record("QueryComposition", available ? (*enabled ? "enabled" : "disabled") : "missing");
  return available;
}

int32_t EnableComposition(bool on) {
  if (IsHeadless()) {
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_compositionEnabled = on;
    }
    Record("EnableComposition", on ? "on" : "off");
  }
  return 0;
}

void ScriptDesktopMode(const DisplayMode& mode) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_desktop = mode;
}

void ScriptComposition(bool available, bool enabled) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_compositionAvailable = available;
  g_compositionEnabled = enabled;
}

void ResetDisplay() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_desktop = kDefaultDesktop;
  g_compositionAvailable = true;
  g_compositionEnabled = false;
}

}  // namespace plat
