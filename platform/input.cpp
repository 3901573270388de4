#include "platform/input.h"

#include <atomic>

#include "platform/backend.h"

#ifdef VANTIR_HAVE_SDL
#include "platform/sdl/sdl_support.h"
#endif

namespace plat {
namespace {
std::atomic<int32_t> g_cursorX{0};
std::atomic<int32_t> g_cursorY{0};
}  // namespace

void GetCursorPos(int32_t* x, int32_t* y) {
#ifdef VANTIR_HAVE_SDL
  if (!IsHeadless() && sdl::GlobalMouse(x, y)) return;
#endif
  if (x) *x = g_cursorX.load(std::memory_order_relaxed);
  if (y) *y = g_cursorY.load(std::memory_order_relaxed);
}

void SetCursorPos(int32_t x, int32_t y) {
  g_cursorX.store(x, std::memory_order_relaxed);
  g_cursorY.store(y, std::memory_order_relaxed);
}

void ResetInput() { SetCursorPos(0, 0); }

}  // namespace plat
