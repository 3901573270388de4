// The real shared memory: every creation goes ahead.
#include "platform/files/shared_memory_backend.h"

namespace plat {
namespace {
bool Always(std::string_view, size_t) { return true; }
}  // namespace

const detail::SharedMemoryBackend detail::SDL_SHARED_MEMORY = {
    .mayCreate = Always,
};

}  // namespace plat
