// What a back end of the threads (platform/core/threads.h) decides: whether an
// event creation or a thread start goes ahead. Both back ends make real
// events and threads (the shared part); the headless one fails those a test
// asked to fail.
#pragma once

namespace plat::detail {

struct ThreadsBackend {
  bool (*mayCreateEvent)();
  bool (*mayStartThread)();
};

extern const ThreadsBackend HEADLESS_THREADS;  // platform/headless/threads.cpp
extern const ThreadsBackend SDL_THREADS;       // platform/sdl/threads.cpp

}  // namespace plat::detail
