// The tray icon: one icon of the program in the desktop's tray, with a tip
// text and a 16 x 16 picture (or the program's icon), whose clicks come to
// a window as a message (wParam the icon's id, lParam the mouse message:
// WM_LBUTTONDOWN for a left click, WM_RBUTTONUP for the context menu,
// WM_LBUTTONDBLCLK). On Linux the tray is a StatusNotifierItem host on the
// session bus; without one (no bus, no tray watcher) the icon cannot be
// added. The headless back end records the icon and takes clicks from a
// test or the input script.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/messages.h"

namespace plat {

inline constexpr int32_t TRAY_ICON_SIDE = 16;

struct TrayIcon {
  WindowHandle window = 0;       // where the clicks go
  uint32_t id = 0;               // wParam of the click messages
  uint32_t callbackMessage = 0;  // the message of the clicks
  std::string tip;               // CP932
  // TRAY_ICON_SIDE x TRAY_ICON_SIDE BGRA pixels, rows top-down; empty for
  // the program's icon.
  std::vector<uint8_t> pixels;
};

// Adds the icon, or changes the one shown: false when there is no tray.
bool AddTrayIcon(const TrayIcon& icon);
bool ModifyTrayIcon(const TrayIcon& icon);
// Removes the icon (nothing when none is shown).
void DeleteTrayIcon();

// A click on the icon: its message goes to the icon's window (posted).
// False when no icon is shown.
bool ClickTrayIcon(uint32_t mouseMessage);

// Headless only: whether the tray takes icons (it does unless set false).
void ScriptTrayAvailable(bool available);
// Headless only: the icon shown, false when none.
bool ShownTrayIcon(TrayIcon* icon);

void ResetTray();

}  // namespace plat
