// Pointer, keyboard and joystick state as the engine reads it. The real back
// end reads SDL's keyboard and mouse state through the key table of
// platform/input/key_table.h and SDL's game controllers; the headless one answers
// what a test or the input script set.
#pragma once
#include <cstdint>

#include "platform/input/key_table.h"

namespace plat {

// The cursor position in screen pixels.
void GetCursorPos(int32_t* x, int32_t* y);

// The keyboard: 256 bytes by virtual key, bit 7 = down, bit 0 = toggled
// (Caps, Num and Scroll Lock); keys 1, 2, 4, 5 and 6 are the left, right,
// middle and the two side mouse buttons over the engine's windows. Main
// thread.
void GetKeyboardState(uint8_t out[256]);
// Every key up, no toggles (recorded).
void ClearKeyboardState();

// Joysticks: 16 slots. A pad keeps its slot while it stays plugged in; a
// new pad takes the first free slot.
inline constexpr int JOYSTICK_SLOTS = 16;
// A pad's position: X and Y 0..0xFFFF with the centre at 0x7FFF exactly,
// and buttons 0..31 as bits.
inline constexpr uint32_t JOYSTICK_CENTRE = 0x7FFF;
struct JoystickPosition {
  uint32_t x = JOYSTICK_CENTRE;
  uint32_t y = JOYSTICK_CENTRE;
  uint32_t buttons = 0;
};
// The number of slots: JOYSTICK_SLOTS when joysticks can be read at all
// (whether or not a pad is plugged in), else 0.
int32_t JoystickSlots();
// Reads the pads into the slots (main thread, once a frame before the
// frame reads them).
void UpdateJoysticks();
// The position of the pad in a slot, as last read; false for an empty slot
// or one out of range (*out is then centred, no buttons). Any thread.
bool GetJoystickPosition(int32_t slot, JoystickPosition* out);
// An axis of SDL's range -32768..32767 as a joystick value: -32768 -> 0,
// 0 -> 0x7FFF, 32767 -> 0xFFFF.
uint32_t AxisToJoystickValue(int32_t axis);

// Headless only: where the cursor is.
void SetCursorPos(int32_t x, int32_t y);
// Headless only: the keyboard bytes answered from now on.
void ScriptKeyboardState(const uint8_t state[256]);
// Headless only: one key of those bytes down (0x80) or up.
void ScriptKey(uint8_t virtualKey, bool down);
// Headless only: the pad in a slot (axes in SDL's range), or an empty slot;
// seen from the next UpdateJoysticks.
void ScriptJoystick(int32_t slot, bool connected, int32_t x, int32_t y, uint32_t buttons);
// Headless only: JoystickSlots answers 0 (no joystick support) while set.
void ScriptNoJoysticks(bool none);

void ResetInput();

}  // namespace plat
