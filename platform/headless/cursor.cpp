// The headless cursor: nothing is shown; the shapes are recorded and colour
// cursors are plain numbers (or fail while a test says so).
#include "platform/desktop/cursor.h"

#include <atomic>
#include <string>

#include "platform/core/record.h"
#include "platform/desktop/cursor_backend.h"
#include "platform/input/input.h"

namespace plat {
namespace detail {
void ResetCursorHandles();
}

namespace {
std::atomic<bool> g_failColor{false};
std::atomic<uintptr_t> g_nextNative{1};

void RecordVisible(bool shown) { Record("CursorVisible", shown ? "1" : "0"); }

// A system cursor's native value is its shape + 1.
uintptr_t SystemShape(SystemCursor shape) { return static_cast<uintptr_t>(shape) + 1; }

uintptr_t ColorNative(const uint8_t*, int32_t, int32_t, int32_t, int32_t) {
  if (g_failColor.load()) return 0;
  return 0x10000 + g_nextNative.fetch_add(1);
}

void RecordSet(uintptr_t native) { Record("SetCursor", std::to_string(native)); }

void ForgetNative(uintptr_t) {}

void MoveScripted(int32_t x, int32_t y) { SetCursorPos(x, y); }
}  // namespace

const detail::CursorBackend detail::HEADLESS_CURSOR = {
    .visible = RecordVisible,
    .system = SystemShape,
    .color = ColorNative,
    .set = RecordSet,
    .destroy = ForgetNative,
    .move = MoveScripted,
};

void ScriptCursorCreationFailure(bool fail) { g_failColor.store(fail); }

void ResetCursor() {
  detail::ResetCursorHandles();
  g_failColor.store(false);
  g_nextNative.store(1);
}

}  // namespace plat
