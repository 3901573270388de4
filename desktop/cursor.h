// The mouse cursor over the engine's windows: its show count, its modes and
// the auto-hide (which PollInput runs), the show and hide requests any
// subsystem may raise (common/cursor.h) and applying them once a frame, its
// position in the main window's client area, and the main window's cursor:
// a system shape or a cursor made from a layer. The cursor command
// (desktop/commands/cursor_commands.h) sets them.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/desktop/cursor.h"

namespace vt {

struct LayerRecord;

// 1 while the cursor counts as shown.
extern std::atomic<uint8_t> g_cursorShown;
// 0 hidden, 1 hidden while the keyboard is used, 2 always shown.
inline constexpr uint8_t CURSOR_HIDDEN = 0;
inline constexpr uint8_t CURSOR_AUTO_HIDE = 1;
inline constexpr uint8_t CURSOR_SHOWN = 2;
extern uint8_t g_cursorMode;
extern uint8_t g_cursorAutoHide;  // the auto-hide runs
inline constexpr int32_t DEFAULT_AUTO_HIDE_DELAY_MS = 2500;
extern int32_t g_cursorAutoHideDelay;  // ms from the arming to the hiding
// What the next frame does with the cursor.
inline constexpr uint8_t CURSOR_REQUEST_NONE = 0;
inline constexpr uint8_t CURSOR_REQUEST_SHOW = 1;
inline constexpr uint8_t CURSOR_REQUEST_HIDE = 2;
extern std::atomic<uint8_t> g_cursorRequest;

// Asks for the cursor hidden at the next frame (it counts as hidden now).
void RequestCursorHidden();
// Carries out the request (ShowCursor) and clears it; once per frame.
void ApplyCursorRequest();

// Counts the cursor shown (true) or hidden (false) once more; returns the
// new count, shown while it is 0 or more.
int32_t ShowCursor(bool show);

// Sets the mode (CURSOR_HIDDEN, CURSOR_AUTO_HIDE or CURSOR_SHOWN) with the
// request it needs and the auto-hide's switch, the main window's auto-hide
// disarmed where the mode says; another value changes nothing.
void SetCursorMode(int64_t mode);

// Moves the cursor to a point of the main window's client area (main
// thread), and reads the cursor's present place there.
void MoveCursorToClient(int32_t x, int32_t y);
void GetCursorInClient(int32_t* x, int32_t* y);

// The cursor made from a layer (0: none) and the cursor the main window
// shows (0: the arrow).
extern plat::CursorHandle g_layerCursor;
extern plat::CursorHandle g_classCursor;

// A cursor of a layer's pixels (width x height must be the layer's size)
// with its hot spot; 0 after the box that says why.
plat::CursorHandle MakeCursorFromLayer(const LayerRecord* layer, int32_t width, int32_t height, int32_t hotX,
                                       int32_t hotY);
// The system shape of the cursor command's shape number (others: the arrow).
plat::SystemCursor SystemCursorOfShape(int64_t shape);

// Makes a cursor the main window's cursor and sets it.
void SetClassCursor(plat::CursorHandle cursor);
// The system shape of a shape number as the main window's cursor, when it
// loads.
void SetSystemCursorShape(int64_t shape);
// Destroys the cursor made from a layer before and makes one of this
// layer's pixels, its size, with the hot spot; it becomes the main
// window's cursor when it is made.
void SetLayerCursor(const LayerRecord* layer, int32_t hotX, int32_t hotY);

// The cursor's state back to the start: shown, auto-hide after 2500 ms.
void ResetCursor();

}  // namespace vt
