// Pointer and keyboard state as the engine reads it. Headless: scripted.
#pragma once
#include <cstdint>

namespace plat {

// The cursor position in screen pixels.
void GetCursorPos(int32_t* x, int32_t* y);

// The thread's keyboard: 256 bytes by virtual key, bit 7 = down, bit 0 =
// toggled. The real back end reports no keys until the key mapping of the
// input layer exists; headless: the scripted bytes.
void GetKeyboardState(uint8_t out[256]);
// Every key up, no toggles.
void ClearKeyboardState();

// Headless only: where the cursor is.
void SetCursorPos(int32_t x, int32_t y);
// Headless only: the keyboard bytes answered from now on.
void ScriptKeyboardState(const uint8_t state[256]);

void ResetInput();

}  // namespace plat
