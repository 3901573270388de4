// The payload of a menu node.
#pragma once
#include <cstdint>

namespace vt {

inline constexpr int MENU_CAPTION_SIZE = 261;

struct MenuItemRecord {
  char* caption;  // MENU_CAPTION_SIZE-byte heap buffer
  uint8_t visible;
  uint16_t enabled;  // 256 at creation
  uint8_t checked;
  uint64_t commandId;
};

}  // namespace vt
