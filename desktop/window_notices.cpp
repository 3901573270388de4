/*
 * Holds the notices the window procedure leaves for scripts: the last menu command, key and mouse
 * button, and flags for maximise, minimise, close and caption double clicks. It also holds the
 * list of dropped file names, which is read and changed only under g_criticalSection. The list
 * owns heap copies of the names; its visible count can be lowered and raised again, up to the
 * number stored.
 */
#include "desktop/window_notices.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "common/engine_lock.h"
#include "common/sjis.h"
#include "common/error_format.h"

namespace vt {

int64_t g_lastMenuCommand = 0;
int32_t g_lastKeyDown = 0;
int32_t g_lastMouseButton = 0;
uint8_t g_maximizeNotice = 0;
uint8_t g_minimizeNotice = 0;
uint8_t g_closeNotice = 0;
uint8_t g_captionDoubleClickNotice = 0;
DroppedFiles g_droppedFiles = {};
std::atomic<uint8_t> g_mouseMoved{0};
std::atomic<int16_t> g_wheelDelta{0};
std::atomic<uint8_t> g_dragRequestWindow{0};
std::atomic<int64_t> g_dragRequestPosition{0};

namespace {

// Only the first stored names exist, so this also frees a partly built list; the caller holds the
// lock.
void FreeDroppedNames() {
  for (int32_t i = 0; i < g_droppedFiles.stored; ++i) std::free(g_droppedFiles.names[i]);
  std::free(g_droppedFiles.names);
  g_droppedFiles = {};
}

}  // namespace

// The old list is always freed first, and a count of 0 or less leaves it empty with true. A null
// name is stored as empty. stored grows with each copy, so a failed copy frees exactly those made.
// count is set only at the end, so false always leaves an empty list.
bool ReplaceDroppedFiles(const char* const* names, int32_t count) {
  std::lock_guard<std::recursive_mutex> lock(g_criticalSection);
  FreeDroppedNames();
  if (count <= 0) return true;
  char** list = static_cast<char**>(std::calloc(static_cast<size_t>(count), sizeof(char*)));
  if (list == nullptr) return false;
  g_droppedFiles.names = list;
  for (int32_t i = 0; i < count; ++i) {
    const char* name = names[i] != nullptr ? names[i] : "";
    const size_t length = std::strlen(name);
    list[i] = static_cast<char*>(std::malloc(length + 1));
    if (list[i] == nullptr) {
      FreeDroppedNames();
      return false;
    }
    std::memcpy(list[i], name, length + 1);
    g_droppedFiles.stored = i + 1;
  }
  g_droppedFiles.count = count;
  return true;
}

int32_t DroppedFileCount() {
  std::lock_guard<std::recursive_mutex> lock(g_criticalSection);
  return g_droppedFiles.count;
}

// With outSize above 0, out is always terminated, and empty when the index is outside the count.
// The name is cut at a character boundary: an outSize of 8 takes at most 7 bytes.
bool CopyDroppedFileName(int64_t index, char* out, size_t outSize) {
  std::lock_guard<std::recursive_mutex> lock(g_criticalSection);
  if (outSize == 0) return false;
  out[0] = '\0';
  if (index < 0 || index >= g_droppedFiles.count) return false;
  const char* name = g_droppedFiles.names[index];
  const size_t length = CutAtCharacter(name, std::strlen(name), outSize - 1);
  std::memcpy(out, name, length);
  out[length] = '\0';
  return true;
}

// The count is clamped to 0..stored: with 3 stored, 5 gives 3 and -1 gives 0.
void SetDroppedFileCount(int64_t count) {
  std::lock_guard<std::recursive_mutex> lock(g_criticalSection);
  g_droppedFiles.count = static_cast<int32_t>(count < 0                       ? 0
                                              : count > g_droppedFiles.stored ? g_droppedFiles.stored
                                                                              : count);
}

void ResetWindowNotices() {
  g_lastMenuCommand = 0;
  g_lastKeyDown = 0;
  g_lastMouseButton = 0;
  g_maximizeNotice = g_minimizeNotice = g_closeNotice = g_captionDoubleClickNotice = 0;
  g_mouseMoved.store(0);
  g_wheelDelta.store(0);
  g_dragRequestWindow.store(0);
  g_dragRequestPosition.store(0);
  // The lock is taken only for the list.
  std::lock_guard<std::recursive_mutex> lock(g_criticalSection);
  FreeDroppedNames();
}

}  // namespace vt
