// The tray command: the tray icon on (with a tip text and a 16 x 16 layer or
// the program's icon) or off, and the menu folder of its pop-up. It reads
// its arguments and works on the tray icon (desktop/tray.h) and the menu
// tables (desktop/menus.h).
#pragma once
#include <cstdint>

namespace vt {

inline constexpr uint8_t SLOT_TRAY_ICON = 98;

int32_t CmdTrayIcon();

}  // namespace vt
