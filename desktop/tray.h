// The tray icon of the main window: shown with the tip text kept between
// calls and a 16 x 16 layer or the program's icon, changed and removed (the
// tray command, desktop/commands/tray_commands.h, does this and gives it a
// menu folder for its pop-up); its clicks come back to the window procedure
// as WM_USER + 10.
#pragma once
#include <cstdint>

namespace vt {

struct LayerRecord;

// The icon's id (wParam of its notices).
inline constexpr uint32_t TRAY_ICON_ID = 123;
// The tip holds at most this many bytes with its terminator.
inline constexpr int TRAY_TIP_SIZE = 128;

// The icon is shown.
extern uint8_t g_trayShown;

// Replaces the tip text kept for the icon, cut at a character boundary to
// at most TRAY_TIP_SIZE - 1 bytes.
void SetTrayTip(const char* text);
// Shows the icon, or changes it when it is shown: the kept tip, and the
// pixels of layer (null: the program's icon; a layer not 16 x 16 or without
// pixels gives the program's icon after the box that says why).
void ShowTrayIcon(const LayerRecord* layer);
// Removes the tray icon when there is one (the main window's end).
void RemoveTrayIcon();
// A notice of the tray icon (WM_USER + 10): non-zero when handled.
int64_t OnTrayNotify(uint64_t wParam, int64_t lParam);

void ResetTray();

}  // namespace vt
