// What a back end of the input state (platform/input.h) provides: the
// cursor position, scripted in the headless back end and the desktop's in
// the real one. The keyboard bytes are shared: tests script them, and the
// real back end will fill them from its key events.
#pragma once
#include <cstdint>

namespace plat::detail {

struct InputBackend {
  void (*cursorPos)(int32_t* x, int32_t* y);
};

extern const InputBackend HEADLESS_INPUT;  // platform/headless/input.cpp
extern const InputBackend SDL_INPUT;       // platform/sdl/input.cpp

}  // namespace plat::detail
