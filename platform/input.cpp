/*
 * Keeps the keyboard as a 256-byte array under a mutex. Scripting and clearing it overwrite the
 * bytes that reads copy out. The cursor position is asked of the installed back end, and
 * ResetInput puts both the cursor and the keyboard back to zero.
 */
#include "platform/input.h"

#include <cstring>
#include <mutex>

#include "platform/backend_set.h"
#include "platform/input_backend.h"
#include "platform/record.h"

namespace plat {
namespace {
std::mutex g_keyboardMutex;
uint8_t g_keyboard[256] = {};
}  // namespace

void GetKeyboardState(uint8_t out[256]) {
  std::lock_guard<std::mutex> lock(g_keyboardMutex);
  std::memcpy(out, g_keyboard, sizeof g_keyboard);
}

void ClearKeyboardState() {
  Record("ClearKeyboardState", "");
  std::lock_guard<std::mutex> lock(g_keyboardMutex);
  std::memset(g_keyboard, 0, sizeof g_keyboard);
}

void ScriptKeyboardState(const uint8_t state[256]) {
  std::lock_guard<std::mutex> lock(g_keyboardMutex);
  std::memcpy(g_keyboard, state, sizeof g_keyboard);
}

void GetCursorPos(int32_t* x, int32_t* y) { detail::Installed().input->cursorPos(x, y); }

void ResetInput() {
  // The cursor is reset before the keyboard mutex is taken, so that mutex is never held across the
  // back end's call.
  SetCursorPos(0, 0);
  std::lock_guard<std::mutex> lock(g_keyboardMutex);
  std::memset(g_keyboard, 0, sizeof g_keyboard);
}

}  // namespace plat
