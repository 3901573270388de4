// The real canvases: a blit has nothing more to do yet, as the canvas is
// not shown on the screen.
#include "platform/surface.h"

#include "platform/surface_backend.h"

namespace plat {
namespace {
void NothingToShow(WindowHandle, const detail::BlitRects&, const std::vector<uint32_t>&) {}
void NoDump(const uint8_t*, int32_t, int32_t) {}
}  // namespace

const detail::SurfaceBackend detail::SDL_SURFACE = {
    .blitted = NothingToShow,
    .framePresented = NoDump,
};

}  // namespace plat
