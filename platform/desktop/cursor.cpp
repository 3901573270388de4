/*
 * Keeps the engine's cursor handles, the show counter and the current cursor under one mutex, and
 * calls the back end only for native cursors. Each handle remembers the back-end table that made
 * it, so setting or destroying it goes to that table. System cursors are loaded once per shape and
 * shared; only color cursors are ever destroyed.
 */
#include "platform/desktop/cursor.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/core/backend_set.h"
#include "platform/core/record.h"
#include "platform/desktop/cursor_backend.h"

namespace plat {
namespace {

struct CursorState {
  uintptr_t native = 0;
  bool color = false;
  const detail::CursorBackend* backend = nullptr;
};

std::mutex g_mutex;
int32_t g_showCount = 0;
std::map<CursorHandle, CursorState> g_cursors;
CursorHandle g_nextHandle = 1;
CursorHandle g_current = 0;
// One native cursor per system shape, loaded once.
std::map<SystemCursor, CursorHandle> g_systemCursors;

CursorHandle Keep(uintptr_t native, bool color) {
  const CursorHandle handle = g_nextHandle++;
  g_cursors[handle] = {native, color, detail::Installed().cursor};
  return handle;
}

}  // namespace

int32_t ShowCursor(bool show) {
  int32_t count = 0;
  bool crossed = false;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    const int32_t before = g_showCount;
    g_showCount += show ? 1 : -1;
    count = g_showCount;
    // Visibility changes only when the count crosses between -1 and 0: from 0, hide gives -1
    // (hidden); from -1, show gives 0 (visible); from 2, hide gives 1 and nothing changes.
    crossed = (before >= 0) != (count >= 0);
  }
  if (crossed) detail::Installed().cursor->visible(count >= 0);
  Record("ShowCursor", std::string(show ? "show " : "hide ") + std::to_string(count));
  return count;
}

CursorHandle LoadSystemCursor(SystemCursor shape) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (auto it = g_systemCursors.find(shape); it != g_systemCursors.end()) return it->second;
  const uintptr_t native = detail::Installed().cursor->system(shape);
  // A failed load is not cached, so the next call for that shape tries again.
  if (native == 0) return 0;
  const CursorHandle handle = Keep(native, false);
  g_systemCursors[shape] = handle;
  return handle;
}

CursorHandle CreateColorCursor(const uint8_t* bgra, int32_t width, int32_t height, int32_t hotX, int32_t hotY) {
  if (bgra == nullptr || width <= 0 || height <= 0) return 0;
  const uintptr_t native = detail::Installed().cursor->color(bgra, width, height, hotX, hotY);
  Record("CreateColorCursor", std::to_string(width) + "x" + std::to_string(height) + " hot " + std::to_string(hotX) +
                                  "," + std::to_string(hotY) + (native == 0 ? " failed" : ""));
  // The back-end call and the record happen before the lock is taken; only Keep needs it.
  if (native == 0) return 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  return Keep(native, true);
}

void SetCursor(CursorHandle cursor) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_cursors.find(cursor);
  // An unknown handle, 0 included, leaves no cursor set in the back end.
  if (it == g_cursors.end()) {
    g_current = 0;
    detail::Installed().cursor->set(0);
    return;
  }
  g_current = cursor;
  it->second.backend->set(it->second.native);
}

void DestroyCursor(CursorHandle cursor) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_cursors.find(cursor);
  // System cursors are shared by shape and stay; unknown handles are ignored.
  if (it == g_cursors.end() || !it->second.color) return;
  // A cursor about to be destroyed cannot stay current, so it is unset first.
  if (g_current == cursor) {
    g_current = 0;
    it->second.backend->set(0);
  }
  it->second.backend->destroy(it->second.native);
  g_cursors.erase(it);
  Record("DestroyCursor", std::to_string(cursor));
}

void MoveCursor(int32_t x, int32_t y) {
  detail::Installed().cursor->move(x, y);
  Record("MoveCursor", std::to_string(x) + " " + std::to_string(y));
}

CursorHandle CurrentCursor() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_current;
}

namespace detail {
// The shared part's state back to the start (ResetCursor of the headless
// back end calls it).
void ResetCursorHandles() {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (auto& [handle, state] : g_cursors) {
    // Only color cursors are destroyed; system ones are just forgotten and loaded again on the
    // next request.
    if (state.color) state.backend->destroy(state.native);
  }
  g_cursors.clear();
  g_systemCursors.clear();
  g_nextHandle = 1;
  g_current = 0;
  g_showCount = 0;
}
}  // namespace detail

}  // namespace plat
