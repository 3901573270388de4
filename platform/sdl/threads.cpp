// The real threads: every creation goes ahead (the shared part makes them).
#include "platform/core/threads_backend.h"

namespace plat {
namespace {
bool Always() { return true; }
}  // namespace

const detail::ThreadsBackend detail::SDL_THREADS = {
    .mayCreateEvent = Always,
    .mayStartThread = Always,
};

}  // namespace plat
