// The four windows of the engine (main window and three sub windows) as the
// other subsystems see them.
#pragma once
#include <cstdint>

#include "platform/messages.h"

namespace vt {

struct ObjectNode;

struct WindowRecord {
  plat::WindowHandle handle;  // 0 while the window does not exist
  int32_t logicalWidth;       // the game's screen size
  int32_t logicalHeight;
  uint8_t visible;
  uint8_t active;          // the window has the focus
  ObjectNode* shownLayer;  // the layer the window presents
  int32_t id;              // 0..3, the record's place
  int32_t cursorX;         // cursor position in script pixels
  int32_t cursorY;
  uint8_t cursorOutside;     // the cursor is outside the logical screen
  uint8_t cursorFarOutside;  // ... and outside the drawn margins too
  uint8_t closeMode;         // CLOSE_REPORT .. CLOSE_WINDOW_ONLY
  // A composed frame was presented since the window was last painted black.
  uint8_t paintedBlack;
  // Which mouse events show an auto-hidden cursor again (1 each by default).
  uint8_t showCursorOnMove;
  uint8_t showCursorOnButton;
  uint8_t showCursorOnWheel;
  uint8_t autoHideArmed;   // the cursor auto-hide timer runs
  uint32_t autoHideStart;  // timeGetTime when the timer was armed
};

// What closing a window does.
inline constexpr uint8_t CLOSE_REPORT = 0;
inline constexpr uint8_t CLOSE_CONFIRM = 1;
inline constexpr uint8_t CLOSE_QUIT = 2;
inline constexpr uint8_t CLOSE_WINDOW_ONLY = 3;

inline constexpr int WINDOW_COUNT = 4;
extern WindowRecord g_windows[WINDOW_COUNT];
inline WindowRecord& MainWindow() { return g_windows[0]; }
// Per record: -1 not created, 1 created.
extern int8_t g_windowSlots[WINDOW_COUNT];

void ResetWindowRecords();

}  // namespace vt
