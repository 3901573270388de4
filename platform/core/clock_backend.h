// What a back end of the clock (platform/core/clock.h) provides: the headless
// one a virtual clock that moves only when set, advanced or slept on, the
// real one the system's monotonic and calendar clocks.
#pragma once
#include <cstdint>

#include "platform/core/clock.h"

namespace plat::detail {

struct ClockBackend {
  uint32_t (*timeGetTime)();
  void (*sleep)(uint32_t ms);
  void (*followingSleep)(uint32_t ms);
  void (*startFollowing)(std::thread::id thread);
  void (*stopFollowing)();
  LocalTime (*localTime)();
};

extern const ClockBackend HEADLESS_CLOCK;  // platform/headless/clock.cpp
extern const ClockBackend SDL_CLOCK;       // platform/sdl/clock.cpp

}  // namespace plat::detail
