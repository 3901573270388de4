// What a back end of the input state (platform/input/input.h) provides: the
// cursor, the keyboard bytes and the joysticks, scripted in the headless
// back end and read from SDL in the real one. The shared part keeps the
// joystick slots as last read, so the frames read them from any thread.
#pragma once
#include <cstdint>

#include "platform/input/input.h"

namespace plat::detail {

struct InputBackend {
  void (*cursorPos)(int32_t* x, int32_t* y);
  void (*keyboardState)(uint8_t out[256]);
  void (*clearKeyboard)();
  int32_t (*joystickSlots)();
  // Fills every slot: connected[j] is 0 for an empty slot.
  void (*readJoysticks)(JoystickPosition out[JOYSTICK_SLOTS], uint8_t connected[JOYSTICK_SLOTS]);
};

extern const InputBackend HEADLESS_INPUT;  // platform/headless/input.cpp
extern const InputBackend SDL_INPUT;       // platform/sdl/input.cpp

}  // namespace plat::detail
