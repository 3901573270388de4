// The mouse cursor over the program's windows: its show count (shown while
// 0 or more, as the desktop counts it), the system shapes, cursors made from
// pixels with a hot spot, and moving it. The real back end shows SDL's
// system and colour cursors; the headless one records every call and keeps
// the count and the shape for tests.
#pragma once
#include <cstdint>

namespace plat {

// Counts the cursor shown (true) or hidden (false) once more and returns
// the new count; the cursor is visible while the count is 0 or more.
int32_t ShowCursor(bool show);

// The system shapes.
enum class SystemCursor : uint8_t {
  ARROW,
  IBEAM,
  WAIT,
  CROSS,
  UP_ARROW,
  SIZE_NWSE,
  SIZE_NESW,
  SIZE_WE,
  SIZE_NS,
  SIZE_ALL,
  NO,
  HAND,
  APP_STARTING,
  HELP,
};

using CursorHandle = uint32_t;  // 0 = none

// A system cursor (0 when it cannot be loaded).
CursorHandle LoadSystemCursor(SystemCursor shape);
// A cursor of width x height 32-bit BGRA pixels (rows top-down, alpha
// included) with its hot spot; 0 when it cannot be made.
CursorHandle CreateColorCursor(const uint8_t* bgra, int32_t width, int32_t height, int32_t hotX, int32_t hotY);
// Shows this cursor over the program's windows from now on (0: the arrow).
void SetCursor(CursorHandle cursor);
// Frees a cursor made by CreateColorCursor (0 and system cursors: nothing).
void DestroyCursor(CursorHandle cursor);
// Moves the cursor to a screen position.
void MoveCursor(int32_t x, int32_t y);

// Headless only: the cursor set last, and the shape it has (ARROW for a
// colour cursor), and whether it is a colour cursor.
CursorHandle CurrentCursor();
// Headless only: colour cursors fail while set.
void ScriptCursorCreationFailure(bool fail);

void ResetCursor();

}  // namespace plat
