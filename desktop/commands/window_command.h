// The script commands on the engine's four windows: the window command
// makes a sub window on its first use and sets the window's options in a
// fixed order (sizes, title, visibility, position, z-order, close rules,
// flash, shown layer, menu bar, shape, drag layer, frame, full screen,
// minimise and maximise, resizing); the hide command hides a sub window;
// the information command writes one fact about a window into a variable.
// Their platform work runs on the main thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/desktop/messages.h"
#include "platform/desktop/windows.h"

namespace vt {

struct LayerRecord;

inline constexpr uint8_t SLOT_WINDOW = 103;
inline constexpr uint8_t SLOT_WINDOW_HIDE = 104;
inline constexpr uint8_t SLOT_WINDOW_INFO = 105;

// Argument ids of the window command.
enum WindowArgument : int {
  WINDOW_ARG_NUMBER = 0,  // 0..3
  WINDOW_ARG_TITLE = 1,
  WINDOW_ARG_ALPHA = 2,
  WINDOW_ARG_VISIBLE = 3,
  WINDOW_ARG_X = 4,
  WINDOW_ARG_Y = 5,
  WINDOW_ARG_Z_ORDER = 6,  // 0 top, 1 topmost, 2 bottom, 3 behind the main window
  WINDOW_ARG_WIDTH = 7,    // the logical (client) size
  WINDOW_ARG_HEIGHT = 8,
  WINDOW_ARG_ASPECT_WIDTH = 9,  // a client this wide in the logical size's ratio
  WINDOW_ARG_ASPECT_HEIGHT = 10,
  WINDOW_ARG_FOREGROUND = 11,
  WINDOW_ARG_MAXIMIZE_BOX = 12,
  WINDOW_ARG_FULL_SCREEN = 13,
  WINDOW_ARG_MINIMIZE = 14,
  WINDOW_ARG_MAXIMIZE_TOGGLE = 15,
  WINDOW_ARG_ALLOW_MAXIMIZE = 16,
  WINDOW_ARG_ALLOW_MINIMIZE = 17,
  WINDOW_ARG_CLOSE_MODE = 18,
  WINDOW_ARG_FLASH_COUNT = 19,
  WINDOW_ARG_FLASH_TIMEOUT = 20,  // ms; 0 (the desktop's own) when not given
  WINDOW_ARG_SHOWN_LAYER = 21,
  WINDOW_ARG_MENU_FOLDER = 22,
  WINDOW_ARG_SHAPE_LAYER = 23,
  WINDOW_ARG_DRAG_LAYER = 24,
  WINDOW_ARG_RESIZABLE = 25,
};

// Argument ids of the information command: the window, the variable, then
// the queries (the first one given decides).
enum WindowInfoArgument : int {
  WINDOW_INFO_NUMBER = 0,
  WINDOW_INFO_RESULT = 1,
  WINDOW_INFO_EXISTS = 2,
  WINDOW_INFO_ALPHA = 3,
  WINDOW_INFO_VISIBLE = 4,
  WINDOW_INFO_ACTIVE = 5,
  WINDOW_INFO_TITLE = 6,
  WINDOW_INFO_X = 7,
  WINDOW_INFO_Y = 8,
  WINDOW_INFO_LOGICAL_WIDTH = 10,
  WINDOW_INFO_LOGICAL_HEIGHT = 11,
  WINDOW_INFO_CLIENT_WIDTH = 12,
  WINDOW_INFO_CLIENT_HEIGHT = 13,
  WINDOW_INFO_MONITOR = 14,
  WINDOW_INFO_FULL_SCREEN = 15,
  WINDOW_INFO_MAXIMIZED = 16,
  WINDOW_INFO_ICONIC = 17,
};

// The logical size of a sub window made without one.
inline constexpr int32_t SUB_WINDOW_DEFAULT_SIZE = 128;
// The most rectangles a window shape may have.
inline constexpr size_t MAX_SHAPE_RECTANGLES = 1999;
// Whose pixels are left out of a window shape (BGRA as stored: opaque black).
inline constexpr uint32_t SHAPE_CLEAR_PIXEL = 0xFF000000u;

// 0 to go on, -1 after an error report, 1 when the window shape cannot be
// built.
int32_t CmdWindow();
int32_t CmdWindowHide();
int32_t CmdWindowInfo();

// Draws attention to the window: 0, or -1 when the desktop cannot.
int32_t FlashEngineWindow(plat::WindowHandle window, uint32_t count, uint32_t timeoutMs);
// Shapes the window by the layer: 0, or -1 when the layer has no pixels or
// its outline needs more than MAX_SHAPE_RECTANGLES rectangles (the window
// keeps its shape).
int32_t SetWindowShapeFromLayer(plat::WindowHandle window, const LayerRecord* layer);
// The outline of a picture (BGRA, rows top-down, width * 4 bytes a row):
// one rectangle of height 1 for each run of pixels in a row that are not
// SHAPE_CLEAR_PIXEL once their alpha is taken as 255 (only black is left
// out). False when the outline needs more than MAX_SHAPE_RECTANGLES.
bool BuildRegionFromBitmap(const uint8_t* bgra, int32_t width, int32_t height, std::vector<plat::Rect>* out);

}  // namespace vt
