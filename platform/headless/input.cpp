// The headless input: the cursor, the keyboard bytes and the pads stand
// where a test or the input script put them.
#include "platform/input/input.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/input/input_backend.h"

namespace plat {
namespace {
// The cursor position is kept in two relaxed atomics instead of under g_mutex. x and y are stored
// and loaded separately.
std::atomic<int32_t> g_cursorX{0};
std::atomic<int32_t> g_cursorY{0};

std::mutex g_mutex;
// There are 256 key bytes, indexed by virtual key. ScriptKey writes 0x80 for down and 0 for up.
uint8_t g_keyboard[256] = {};
struct ScriptedPad {
  bool connected = false;
  JoystickPosition position;
};
ScriptedPad g_pads[JOYSTICK_SLOTS];
// While this is set, joystickSlots reports 0, yet the pad table keeps its entries.
bool g_noJoysticks = false;

// A null pointer skips that axis.
void ScriptedCursorPos(int32_t* x, int32_t* y) {
  if (x) *x = g_cursorX.load(std::memory_order_relaxed);
  if (y) *y = g_cursorY.load(std::memory_order_relaxed);
}

void ScriptedKeyboard(uint8_t out[256]) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::memcpy(out, g_keyboard, sizeof g_keyboard);
}

void ClearScriptedKeyboard() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::memset(g_keyboard, 0, sizeof g_keyboard);
}

int32_t ScriptedJoystickSlots() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_noJoysticks ? 0 : JOYSTICK_SLOTS;
}

// Every slot is copied, whatever joystickSlots reports. A slot disconnected through ScriptJoystick
// reads as a default JoystickPosition.
void ReadScriptedPads(JoystickPosition out[JOYSTICK_SLOTS], uint8_t connected[JOYSTICK_SLOTS]) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (int j = 0; j < JOYSTICK_SLOTS; ++j) {
    connected[j] = g_pads[j].connected ? 1 : 0;
    out[j] = g_pads[j].position;
  }
}
}  // namespace

const detail::InputBackend detail::HEADLESS_INPUT = {
    .cursorPos = ScriptedCursorPos,
    .keyboardState = ScriptedKeyboard,
    .clearKeyboard = ClearScriptedKeyboard,
    .joystickSlots = ScriptedJoystickSlots,
    .readJoysticks = ReadScriptedPads,
};

// This is also what the headless cursor backend's move calls, so a scripted move shows up in
// cursorPos.
void SetCursorPos(int32_t x, int32_t y) {
  g_cursorX.store(x, std::memory_order_relaxed);
  g_cursorY.store(y, std::memory_order_relaxed);
}

void ScriptKeyboardState(const uint8_t state[256]) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::memcpy(g_keyboard, state, sizeof g_keyboard);
}

void ScriptKey(uint8_t virtualKey, bool down) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_keyboard[virtualKey] = down ? 0x80 : 0;
}

// Slots outside 0 to JOYSTICK_SLOTS - 1 are ignored. The axes of a connected pad go through
// AxisToJoystickValue, and a disconnect clears the axes and buttons.
void ScriptJoystick(int32_t slot, bool connected, int32_t x, int32_t y, uint32_t buttons) {
  if (slot < 0 || slot >= JOYSTICK_SLOTS) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_pads[slot].connected = connected;
  g_pads[slot].position =
      connected ? JoystickPosition{AxisToJoystickValue(x), AxisToJoystickValue(y), buttons} : JoystickPosition{};
}

void ScriptNoJoysticks(bool none) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_noJoysticks = none;
}

}  // namespace plat
