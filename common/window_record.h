// The four windows of the engine (main window and three sub windows) as the
// other subsystems see them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/desktop/messages.h"

namespace vt {

struct ObjectNode;

inline constexpr size_t WINDOW_TITLE_SIZE = 260;
inline constexpr size_t MENU_FOLDER_SIZE = 256;

// A 32-bit device-independent bitmap's header and its one colour entry.
struct BitmapHeader {
  uint32_t size;  // 40
  int32_t width;
  int32_t height;     // negative: rows top-down
  uint16_t planes;    // 1
  uint16_t bitCount;  // 32
  uint32_t compression;
  uint32_t imageSize;
  int32_t xPelsPerMeter;
  int32_t yPelsPerMeter;
  uint32_t colorsUsed;
  uint32_t colorsImportant;
  uint32_t colors[1];
};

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
  // Which mouse events show an auto-hidden cursor again (1 each by default).
  uint8_t showCursorOnMove;
  uint8_t showCursorOnButton;
  uint8_t showCursorOnWheel;
  uint8_t autoHideArmed;   // the cursor auto-hide timer runs
  uint32_t autoHideStart;  // timeGetTime when the timer was armed
  int32_t x;               // position set by the window command
  int32_t y;
  int32_t alpha;  // window opacity 0..256 (256 opaque)
  uint8_t classRegistered;
  uint8_t allowMaximize;              // the maximise command is carried out
  uint8_t allowMinimize;              // the minimise command is carried out
  char title[WINDOW_TITLE_SIZE];      // CP932
  char menuFolder[MENU_FOLDER_SIZE];  // the menu-tree folder of the menu bar
  // Set once a frame has been presented; cleared when the window has been
  // painted black (hidden, or nothing to show).
  uint8_t paintedBlack;
  // The description of the pictures blitted into the window: 32 bits, top
  // down when the height is negative.
  BitmapHeader bitmapInfo;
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
