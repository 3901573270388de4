/*
 * Forwards keyboard and cursor queries to the installed input back end, and keeps a snapshot of
 * the joystick slots. UpdateJoysticks reads every slot from the back end into locals without
 * holding the lock. It then copies them into the snapshot under g_joystickMutex. Because of this,
 * GetJoystickPosition on any thread sees one whole reading and never a half-updated one.
 * ResetInput clears the scripted input and this snapshot.
 */
#include "platform/input/input.h"

#include <mutex>

#include "platform/core/backend_set.h"
#include "platform/core/record.h"
#include "platform/input/input_backend.h"

namespace plat {
namespace {
// The pads as UpdateJoysticks last read them.
std::mutex g_joystickMutex;
// Default-constructed positions are centred with no buttons, which is also what empty slots hold.
JoystickPosition g_joysticks[JOYSTICK_SLOTS];
uint8_t g_joystickConnected[JOYSTICK_SLOTS] = {};
}  // namespace

void GetKeyboardState(uint8_t out[256]) { detail::Installed().input->keyboardState(out); }

void ClearKeyboardState() {
  Record("ClearKeyboardState", "");
  detail::Installed().input->clearKeyboard();
}

void GetCursorPos(int32_t* x, int32_t* y) { detail::Installed().input->cursorPos(x, y); }

void SampleCursorPos() { detail::Installed().input->sampleCursor(); }

int32_t JoystickSlots() { return detail::Installed().input->joystickSlots(); }

void UpdateJoysticks() {
  JoystickPosition read[JOYSTICK_SLOTS];
  uint8_t connected[JOYSTICK_SLOTS] = {};
  detail::Installed().input->readJoysticks(read, connected);
  std::lock_guard<std::mutex> lock(g_joystickMutex);
  for (int j = 0; j < JOYSTICK_SLOTS; ++j) {
    g_joystickConnected[j] = connected[j];
    // An unplugged slot is stored as centred, so a pad's last position does not linger after it
    // goes.
    g_joysticks[j] = connected[j] ? read[j] : JoystickPosition{};
  }
}

bool GetJoystickPosition(int32_t slot, JoystickPosition* out) {
  JoystickPosition p;
  bool connected = false;
  // A slot out of range reads as empty: false, with p still centred.
  if (slot >= 0 && slot < JOYSTICK_SLOTS) {
    std::lock_guard<std::mutex> lock(g_joystickMutex);
    connected = g_joystickConnected[slot] != 0;
    if (connected) p = g_joysticks[slot];
  }
  if (out) *out = p;
  return connected;
}

uint32_t AxisToJoystickValue(int32_t axis) {
  constexpr int32_t centre = static_cast<int32_t>(JOYSTICK_CENTRE);
  // The lower clamp starts at -32767, so both -32768 and -32767 give 0; -1 gives 0x7FFE.
  if (axis <= -centre) return 0;
  if (axis <= 0) return static_cast<uint32_t>(centre + axis);
  // Worked values: 1 gives 0x7FFF + 32768/32767 = 0x8000, and 32766 gives 0x7FFF + 32766 = 0xFFFD;
  // 32767 and above are caught here as 0xFFFF.
  if (axis >= 32767) return 0xFFFF;
  // 1..32767 onto 0x8000..0xFFFF.
  return JOYSTICK_CENTRE + static_cast<uint32_t>((static_cast<int64_t>(axis) * 0x8000) / 32767);
}

void ResetInput() {
  SetCursorPos(0, 0);
  const uint8_t none[256] = {};
  ScriptKeyboardState(none);
  // The headless back end's scripted pads are emptied first, then the snapshot is cleared
  // directly, because no UpdateJoysticks has run since.
  for (int j = 0; j < JOYSTICK_SLOTS; ++j) ScriptJoystick(j, false, 0, 0, 0);
  ScriptNoJoysticks(false);
  std::lock_guard<std::mutex> lock(g_joystickMutex);
  for (int j = 0; j < JOYSTICK_SLOTS; ++j) {
    g_joysticks[j] = JoystickPosition{};
    g_joystickConnected[j] = 0;
  }
}

}  // namespace plat
