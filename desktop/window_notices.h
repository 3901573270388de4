// What the window procedure records for the scripts: the last key and mouse
// button, the last menu command, the maximise, minimise, close and caption
// double-click notices and the files dropped last. The scripts read them
// through system variables and clear them by assignment.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vt {

extern int64_t g_lastMenuCommand;
extern int32_t g_lastKeyDown;      // virtual key of the last key press
extern int32_t g_lastMouseButton;  // 1 left, 2 right, 4 middle
extern uint8_t g_maximizeNotice;   // window number + 1
extern uint8_t g_minimizeNotice;   // window number + 1
extern uint8_t g_closeNotice;
extern uint8_t g_captionDoubleClickNotice;  // window number + 1

// What the frames take from the window procedure once each (PollInput):
// 0x80 after a mouse move, the high word of the last wheel message, and
// the window (number + 1) whose caption drag is to start at a client
// position.
extern std::atomic<uint8_t> g_mouseMoved;
extern std::atomic<int16_t> g_wheelDelta;
extern std::atomic<uint8_t> g_dragRequestWindow;
extern std::atomic<int64_t> g_dragRequestPosition;

// The names dropped last. `stored` names are held; the scripts see the
// first `count` of them (count can only be lowered, to 0 to forget them).
// Guarded by g_criticalSection.
struct DroppedFiles {
  int32_t count;
  int32_t stored;
  char** names;  // heap texts, CP932
};
extern DroppedFiles g_droppedFiles;

// Replaces the dropped names (takes g_criticalSection). False when out of
// memory; the list is then empty.
bool ReplaceDroppedFiles(const char* const* names, int32_t count);
// The visible count of dropped names, and a copy of name `index` into out
// (outSize bytes, cut at a character); both under g_criticalSection. False
// when index is not below the visible count (out is then empty).
int32_t DroppedFileCount();
bool CopyDroppedFileName(int64_t index, char* out, size_t outSize);
// Sets the visible count, limited to 0..stored.
void SetDroppedFileCount(int64_t count);

// Frees the dropped names and clears every notice.
void ResetWindowNotices();

}  // namespace vt
