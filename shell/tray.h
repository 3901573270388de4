// The tray icon of the main window and its notices. Not built yet:
// shell/tray_standin.cpp has no icon.
#pragma once
#include <cstdint>

namespace vt {

// Removes the tray icon when there is one (the main window's end).
void RemoveTrayIcon();
// A notice of the tray icon (WM_USER + 10): non-zero when handled.
int64_t OnTrayNotify(uint64_t wParam, int64_t lParam);

}  // namespace vt
