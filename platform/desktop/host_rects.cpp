/*
 * Keeps host rectangles in a mutex-guarded map from a counter handle to the parent window and its
 * rectangle. Rectangles are stored as edges computed from the given position and size, and each
 * create, move and destroy is recorded with the id, position and size. Entries leave the map only
 * through DestroyHostRect and ResetHostRects.
 */
#include "platform/desktop/host_rects.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/core/record.h"

namespace plat {

namespace {

struct Entry {
  WindowHandle parent;
  Rect rect;
};
std::mutex g_rectMutex;
std::map<HostRect, Entry> g_rects;
// Handles start at 1 so that 0 can mean a failed create.
HostRect g_nextRect = 1;

std::string Describe(HostRect id, const Rect& r) {
  // Width and height are computed back from the edges, so the record repeats the arguments the
  // caller gave.
  return std::to_string(id) + " " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
         std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top);
}

}  // namespace

HostRect CreateHostRect(WindowHandle parent, int32_t x, int32_t y, int32_t width, int32_t height) {
  // The parent is checked before the lock is taken.
  if (!IsWindow(parent)) {
    Record("HostRect", "create failed");
    return 0;
  }
  std::lock_guard<std::mutex> lock(g_rectMutex);
  const HostRect id = g_nextRect++;
  // For x 10, y 20, width 100 and height 50, this stores left 10, top 20, right 110, bottom 70.
  const Rect r{x, y, x + width, y + height};
  g_rects[id] = {parent, r};
  Record("HostRect", "create " + Describe(id, r));
  return id;
}

bool MoveHostRect(HostRect rect, int32_t x, int32_t y, int32_t width, int32_t height) {
  std::lock_guard<std::mutex> lock(g_rectMutex);
  auto it = g_rects.find(rect);
  if (it == g_rects.end()) return false;
  it->second.rect = {x, y, x + width, y + height};
  Record("HostRect", "move " + Describe(rect, it->second.rect));
  return true;
}

void DestroyHostRect(HostRect rect) {
  std::lock_guard<std::mutex> lock(g_rectMutex);
  // Only a rectangle that existed is recorded, so 0 or a stale handle leaves no record.
  if (g_rects.erase(rect) != 0) Record("HostRect", "destroy " + std::to_string(rect));
}

bool GetHostRect(HostRect rect, Rect* out) {
  std::lock_guard<std::mutex> lock(g_rectMutex);
  auto it = g_rects.find(rect);
  if (it == g_rects.end()) return false;
  if (out != nullptr) *out = it->second.rect;
  return true;
}

size_t HostRectCount() {
  std::lock_guard<std::mutex> lock(g_rectMutex);
  return g_rects.size();
}

void ResetHostRects() {
  std::lock_guard<std::mutex> lock(g_rectMutex);
  g_rects.clear();
  g_nextRect = 1;
}

}  // namespace plat
