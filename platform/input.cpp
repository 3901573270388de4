#include "platform/input.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/backend.h"
#include "platform/record.h"

#ifdef VANTIR_HAVE_SDL
#include "platform/sdl/sdl_support.h"
#endif

namespace plat {
namespace {
std::atomic<int32_t> g_cursorX{0};
std::atomic<int32_t> g_cursorY{0};
std::mutex g_keyboardMutex;
uint8_t g_keyboard[256] = {};
}  // namespace

void GetKeyboardState(uint8_t out[256]) {
  std::lock_guard<std::mutex> lock(g_keyboardMutex);
  std::memcpy(out, g_keyboard, sizeof g_keyboard);
}

void ClearKeyboardState() {
  if (IsHeadless()) Record("ClearKeyboardState", "");
  std::lock_guard<std::mutex> lock(g_keyboardMutex);
  std::memset(g_keyboard, 0, sizeof g_keyboard);
}

void ScriptKeyboardState(const uint8_t state[256]) {
  std::lock_guard<std::mutex> lock(g_keyboardMutex);
  std::memcpy(g_keyboard, state, sizeof g_keyboard);
}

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

void ResetInput() {
  SetCursorPos(0, 0);
  std::lock_guard<std::mutex> lock(g_keyboardMutex);
  std::memset(g_keyboard, 0, sizeof g_keyboard);
}

}  // namespace plat
