// The cursor command: the cursor's mode and auto-hide, where it shows again,
// its position in the main window's client area (script pixels moved by the
// drawn picture's margin, not scaled), a system shape or a cursor made from
// a layer. It reads its arguments and sets the cursor (desktop/cursor.h).
#pragma once
#include <cstdint>

namespace vt {

inline constexpr uint8_t SLOT_CURSOR = 70;

int32_t CmdCursor();

}  // namespace vt
