// What the two back ends of the movie player do differently: the real one
// decodes on a thread of its own a few frames ahead; the headless one
// decodes each frame in the pump when it is due, on the virtual clock, so
// every run is the same (a test may turn the thread on there too).
#pragma once

namespace plat::detail {

struct MovieBackend {
  bool (*decodeThread)();
};

extern const MovieBackend HEADLESS_MOVIE;  // platform/headless/movie.cpp
extern const MovieBackend SDL_MOVIE;       // platform/sdl/movie.cpp

}  // namespace plat::detail
