// The headless input: the cursor stands where a test put it.
#include "platform/input.h"

#include <atomic>

#include "platform/input_backend.h"

namespace plat {
namespace {
std::atomic<int32_t> g_cursorX{0};
std::atomic<int32_t> g_cursorY{0};

void ScriptedCursorPos(int32_t* x, int32_t* y) {
  if (x) *x = g_cursorX.load(std::memory_order_relaxed);
  if (y) *y = g_cursorY.load(std::memory_order_relaxed);
}
}  // namespace

const detail::InputBackend detail::HEADLESS_INPUT = {
    .cursorPos = ScriptedCursorPos,
};

void SetCursorPos(int32_t x, int32_t y) {
  g_cursorX.store(x, std::memory_order_relaxed);
  g_cursorY.store(y, std::memory_order_relaxed);
}

}  // namespace plat
