// The key-state table: keyboard, mouse and up to 16 joysticks as 1024 key
// indices. The frames turn raw down bytes into states and counters; the
// scripts read the counters through system variables and may set them.
#pragma once
#include <cstdint>

namespace vt {

inline constexpr int KEY_STATE_COUNT = 1024;
inline constexpr int KEY_NONE = 1023;  // never set
inline constexpr int JOYSTICK_COUNT = 16;
inline constexpr int JOYSTICK_FIRST_KEY = 384;
inline constexpr int JOYSTICK_KEY_SPAN = 36;  // 4 directions, then 32 buttons
inline constexpr int JOYSTICK_BUTTON_OFFSET = 4;

inline constexpr uint8_t KEY_IDLE = 0;
inline constexpr uint8_t KEY_HELD = 2;

struct KeyStateTable {
  uint8_t down[KEY_STATE_COUNT];   // raw state, bit 7 = down
  uint8_t state[KEY_STATE_COUNT];  // KEY_IDLE or KEY_HELD
  // Held: frames held (1 on the frame of the press); idle: minus the frames
  // since release.
  int64_t counter[KEY_STATE_COUNT];
  int64_t presses[KEY_STATE_COUNT];  // presses since start
};
extern KeyStateTable g_keyStateTable;

// Every key idle, every counter 0.
void ResetKeyStates();

}  // namespace vt
