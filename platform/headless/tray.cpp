// The headless tray: it takes the icon unless a test says there is no
// tray; clicks come from ClickTrayIcon.
#include "platform/desktop/tray.h"

#include <atomic>

#include "platform/desktop/tray_backend.h"

namespace plat {
namespace detail {
void ResetTrayIcon();
}

namespace {
std::atomic<bool> g_available{true};

bool ShowScripted(const TrayIcon&, bool) { return g_available.load(); }
void RemoveScripted() {}
}  // namespace

const detail::TrayBackend detail::HEADLESS_TRAY = {
    .show = ShowScripted,
    .remove = RemoveScripted,
};

void ScriptTrayAvailable(bool available) { g_available.store(available); }

void ResetTray() {
  detail::ResetTrayIcon();
  g_available.store(true);
}

}  // namespace plat
