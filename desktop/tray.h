// The tray icon of the main window: the tray command shows it (with a tip
// text, a 16 x 16 layer or the program's icon, and a menu folder for its
// pop-up), changes and removes it; its clicks come back to the window
// procedure as WM_USER + 10.
#pragma once
#include <cstdint>

namespace vt {

inline constexpr uint8_t SLOT_TRAY_ICON = 98;
// The icon's id (wParam of its notices).
inline constexpr uint32_t TRAY_ICON_ID = 123;
// The tip holds at most this many bytes with its terminator.
inline constexpr int TRAY_TIP_SIZE = 128;

// The icon is shown.
extern uint8_t g_trayShown;

int32_t CmdTrayIcon();
// Removes the tray icon when there is one (the main window's end).
void RemoveTrayIcon();
// A notice of the tray icon (WM_USER + 10): non-zero when handled.
int64_t OnTrayNotify(uint64_t wParam, int64_t lParam);

void ResetTray();

}  // namespace vt
