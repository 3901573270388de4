// What a back end of the host-system facts (platform/system/host_system.h)
// provides: the headless one scripted answers, the real one what Linux can
// say (no Windows build, no system folder, no version resources).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat::detail {

struct HostSystemBackend {
  std::optional<int32_t> (*osBuildNumber)();
  int32_t (*processorCount)();
  int32_t (*usableProcessors)();
  std::string (*systemFolder)();
  std::optional<uint64_t> (*fileVersion)(std::string_view pathCp932);
};

extern const HostSystemBackend HEADLESS_HOST_SYSTEM;  // platform/headless/host_system.cpp
extern const HostSystemBackend SDL_HOST_SYSTEM;       // platform/sdl/host_system.cpp

// The processors the process may run on (its affinity), at least 1: what
// both back ends answer unless a test scripted another number.
int32_t AffinityProcessors();

}  // namespace plat::detail
