// Pointer and keyboard state as the engine reads it. Headless: scripted.
#pragma once
#include <cstdint>

namespace plat {

// The cursor position in screen pixels.
void GetCursorPos(int32_t* x, int32_t* y);

// Headless only: where the cursor is.
void SetCursorPos(int32_t x, int32_t y);

void ResetInput();

}  // namespace plat
