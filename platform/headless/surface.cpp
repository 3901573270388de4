// The headless canvases: every blit is recorded, with a hash of the whole
// canvas after it where something reads it (a test that asks, a run with a
// frame dump), so that a test sees what the window would show.
#include "platform/desktop/surface.h"

#include <xxhash.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "platform/core/record.h"
#include "platform/desktop/surface_backend.h"

namespace plat {
namespace {

std::atomic<bool> g_blitHashes{false};

void RecordBlit(WindowHandle window, const detail::BlitRects& r, std::span<const uint32_t> canvas) {
  std::string detail = "window=" + std::to_string(window) + " dst=" + std::to_string(r.dx) + "," +
                       std::to_string(r.dy) + "," + std::to_string(r.dw) + "," + std::to_string(r.dh) +
                       " src=" + std::to_string(r.sx) + "," + std::to_string(r.sy) + "," + std::to_string(r.sw) + "," +
                       std::to_string(r.sh);
  if (g_blitHashes.load(std::memory_order_relaxed) || detail::FrameDumpWanted()) {
    char hash[32];
    std::snprintf(hash, sizeof hash, " hash=%016" PRIx64,
                  static_cast<uint64_t>(XXH3_64bits(canvas.data(), canvas.size() * sizeof(uint32_t))));
    detail += hash;
  }
  Record("StretchDIBits", detail);
}
}  // namespace

void RecordBlitHashes(bool on) { g_blitHashes.store(on); }

void detail::ResetBlitHashes() { g_blitHashes.store(false); }

const detail::SurfaceBackend detail::HEADLESS_SURFACE = {
    .blitted = RecordBlit,
    .framePresented = detail::DumpHeadlessFrame,
    .show = nullptr,  // no screen: the canvas is what the window shows
};

}  // namespace plat
