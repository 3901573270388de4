// The real tray. The desktop's tray is a StatusNotifierItem host reached
// over the session bus; vantir does not speak that protocol yet, so the
// icon cannot be added: one line on standard error says so, and the
// program goes on without it.
#include "platform/tray.h"
#include "platform/tray_backend.h"
#include "platform/windows.h"

namespace plat {
namespace {
bool NoTray(const TrayIcon&, bool) {
  ReportUnavailable("the tray icon");
  return false;
}
void NothingToRemove() {}
}  // namespace

const detail::TrayBackend detail::SDL_TRAY = {
    .show = NoTray,
    .remove = NothingToRemove,
};

}  // namespace plat
