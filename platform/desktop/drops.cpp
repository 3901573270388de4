/*
 * Keeps the names of each pending drop in a map keyed by a counter handle, guarded by one mutex.
 * PostDroppedFiles stores the names and posts WM_DROPFILES carrying the handle; the receiver reads
 * them with DragQueryFile and frees them with DragFinish.
 */
#include "platform/desktop/drops.h"

#include <cstring>
#include <map>
#include <mutex>

namespace plat {
namespace {
std::mutex g_dropMutex;
std::map<DropHandle, std::vector<std::string>> g_drops;
DropHandle g_nextDrop = 1;
}  // namespace

uint32_t DragQueryFile(DropHandle drop, uint32_t index, char* out, uint32_t size) {
  std::lock_guard<std::mutex> lock(g_dropMutex);
  auto it = g_drops.find(drop);
  if (it == g_drops.end()) return 0;
  // This test comes before the range test because DROP_COUNT is larger than any real index.
  if (index == DROP_COUNT) return static_cast<uint32_t>(it->second.size());
  if (index >= it->second.size()) return 0;
  const std::string& name = it->second[index];
  if (out != nullptr && size > 0) {
    // size is at least 1 here, so size - 1 cannot wrap; a 5-byte name in a 4-byte buffer copies 3
    // bytes plus the NUL and still returns 5.
    const size_t n = std::min<size_t>(name.size(), size - 1);
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
  }
  return static_cast<uint32_t>(name.size());
}

void DragFinish(DropHandle drop) {
  std::lock_guard<std::mutex> lock(g_dropMutex);
  g_drops.erase(drop);
}

bool PostDroppedFiles(WindowHandle window, const std::vector<std::string>& namesCp932) {
  DropHandle drop = 0;
  {
    std::lock_guard<std::mutex> lock(g_dropMutex);
    drop = g_nextDrop++;
    g_drops[drop] = namesCp932;
  }
  // If the post fails, no receiver will call DragFinish, so the names are freed here.
  if (PostMessage(window, WM_DROPFILES, drop, 0)) return true;
  DragFinish(drop);
  return false;
}

void ResetDrops() {
  std::lock_guard<std::mutex> lock(g_dropMutex);
  g_drops.clear();
  g_nextDrop = 1;
}

}  // namespace plat
