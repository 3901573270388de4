// What a back end does with the calls the platform records
// (platform/core/record.h): the headless one keeps them in its log, the real
// one keeps no log.
#pragma once
#include <string_view>

namespace plat::detail {

struct RecordBackend {
  void (*record)(std::string_view what, std::string_view detail);
};

extern const RecordBackend HEADLESS_RECORD;  // platform/headless/record.cpp
extern const RecordBackend SDL_RECORD;       // platform/sdl/record.cpp

}  // namespace plat::detail
