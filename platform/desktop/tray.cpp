/*
 * Keeps the one tray icon that is currently shown, and asks the installed back end to add, change
 * or remove it. Each add or change attempt is recorded, including a failure. The kept icon changes
 * only when the back end succeeds. Clicks are turned into messages posted to the icon's window,
 * which are built from a copy taken under the lock.
 */
#include "platform/desktop/tray.h"

#include <mutex>
#include <string>

#include "platform/core/backend_set.h"
#include "platform/core/record.h"
#include "platform/desktop/tray_backend.h"

namespace plat {
namespace {

std::mutex g_mutex;
bool g_shown = false;
TrayIcon g_icon;

bool Show(const TrayIcon& icon, bool modify) {
  const bool done = detail::Installed().tray->show(icon, modify);
  // For id 3, no picture and tip Hi, the record reads: 3 program-icon "Hi".
  Record(modify ? "ModifyTrayIcon" : "AddTrayIcon", std::to_string(icon.id) + " " +
                                                        (icon.pixels.empty() ? "program-icon" : "picture") + " \"" +
                                                        icon.tip + "\"" + (done ? "" : " failed"));
  if (!done) return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_shown = true;
  g_icon = icon;
  return true;
}

}  // namespace

bool AddTrayIcon(const TrayIcon& icon) { return Show(icon, false); }

bool ModifyTrayIcon(const TrayIcon& icon) { return Show(icon, true); }

void DeleteTrayIcon() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_shown) return;
    g_shown = false;
    // The state is cleared before the back end is asked to remove the icon, and nothing happens
    // when no icon is shown.
    g_icon = TrayIcon{};
  }
  detail::Installed().tray->remove();
  Record("DeleteTrayIcon", "");
}

bool ClickTrayIcon(uint32_t mouseMessage) {
  TrayIcon icon;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_shown) return false;
    icon = g_icon;
  }
  // The message is posted outside g_mutex; lParam carries the mouse message, for example
  // WM_RBUTTONUP.
  PostMessage(icon.window, icon.callbackMessage, icon.id, static_cast<int64_t>(mouseMessage));
  return true;
}

bool ShownTrayIcon(TrayIcon* icon) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_shown && icon != nullptr) *icon = g_icon;
  return g_shown;
}

namespace detail {
void ResetTrayIcon() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Clears only the kept state; the back end's remove is not called.
  g_shown = false;
  g_icon = TrayIcon{};
}
}  // namespace detail

}  // namespace plat
