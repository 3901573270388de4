// What a back end of the shared memory (platform/files/shared_memory.h) decides:
// whether a creation goes ahead. Both back ends map for real (the shared
// part); the headless one records every creation and fails those a test
// asked to fail.
#pragma once
#include <cstddef>
#include <string_view>

namespace plat::detail {

struct SharedMemoryBackend {
  bool (*mayCreate)(std::string_view name, size_t size);
};

extern const SharedMemoryBackend HEADLESS_SHARED_MEMORY;  // platform/headless/shared_memory.cpp
extern const SharedMemoryBackend SDL_SHARED_MEMORY;       // platform/sdl/shared_memory.cpp

}  // namespace plat::detail
