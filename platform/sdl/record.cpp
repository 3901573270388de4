// The real back end keeps no log of platform calls.
#include "platform/core/record_backend.h"

namespace plat {
namespace {
void Ignore(std::string_view, std::string_view) {}
}  // namespace

const detail::RecordBackend detail::SDL_RECORD = {
    .record = Ignore,
};

}  // namespace plat
