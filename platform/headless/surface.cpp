// The headless canvases: every blit is recorded with an FNV-1a hash of the
// whole canvas after it, so that a test sees what the window would show.
#include "platform/desktop/surface.h"

#include <string>

#include "platform/core/record.h"
#include "platform/desktop/surface_backend.h"

namespace plat {
namespace {
uint32_t HashPixels(const std::vector<uint32_t>& pixels) {
  uint32_t h = 2166136261u;
  for (uint32_t p : pixels) {
    for (int i = 0; i < 4; ++i) {
      h ^= (p >> (8 * i)) & 0xFF;
      h *= 16777619u;
    }
  }
  return h;
}

void RecordBlit(WindowHandle window, const detail::BlitRects& r, const std::vector<uint32_t>& canvas) {
  Record("StretchDIBits", "window=" + std::to_string(window) + " dst=" + std::to_string(r.dx) + "," +
                              std::to_string(r.dy) + "," + std::to_string(r.dw) + "," + std::to_string(r.dh) +
                              " src=" + std::to_string(r.sx) + "," + std::to_string(r.sy) + "," + std::to_string(r.sw) +
                              "," + std::to_string(r.sh) + " hash=" + std::to_string(HashPixels(canvas)));
}
// No screen: the canvas is what the window shows.
void NoScreen(WindowHandle, int32_t, int32_t, const std::vector<uint32_t>&) {}
}  // namespace

const detail::SurfaceBackend detail::HEADLESS_SURFACE = {
    .blitted = RecordBlit,
    .framePresented = detail::DumpHeadlessFrame,
    .show = NoScreen,
};

}  // namespace plat
