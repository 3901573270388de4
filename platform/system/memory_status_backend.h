// What a back end of the memory status (platform/system/memory_status.h)
// provides: the headless one scripted figures, the real one the kernel's.
#pragma once
#include "platform/system/memory_status.h"

namespace plat::detail {

struct MemoryStatusBackend {
  MemoryStatus (*status)();
};

extern const MemoryStatusBackend HEADLESS_MEMORY_STATUS;  // platform/headless/memory_status.cpp
extern const MemoryStatusBackend SDL_MEMORY_STATUS;       // platform/sdl/memory_status.cpp

}  // namespace plat::detail
