// SDL's start for the real back end: SDL is started lazily, video only when
// a call needs it. Without a display the calls that need video fail and
// their module answers as the headless back end does; where SDL starts
// anyway on a driver that draws nowhere, windows are made but dialogs fail.
#pragma once
#include <cstdint>

#include "platform/input/key_table.h"

namespace plat::sdl {

// Starts SDL's video part on first use; false when there is no display.
bool VideoReady();
// True when a dialog window would be on a screen: video is ready and SDL
// did not fall back to a driver without a display (offscreen, dummy).
bool DialogsVisible();
// The keyboard's layout (VANTIR_KEYBOARD, else what the keys type).
KeyboardLayout KeyboardLayoutInUse();
// Presses the event pump saw, kept until the keyboard state is next read:
// a key or button pressed and released between two reads still reads as
// down once, so that a short click or tap reaches the frames.
void LatchKeyDown(int scancode);
void LatchButtonDown(uint8_t button);
// Frees what showed a window's canvas (before the window is destroyed).
void ForgetWindowScreen(uint32_t nativeId);
// Shows the window's last canvas again at once, with its menu strip drawn
// anew (main thread).
void PresentWindowAgain(uint32_t nativeId);

}  // namespace plat::sdl
