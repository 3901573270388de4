// The mouse cursor over the engine's windows: its show count, its modes and
// the auto-hide (which PollInput runs), the show and hide requests any
// subsystem may raise (common/cursor.h) and applying them once a frame; the
// cursor command (mode, auto-hide, position, a system shape or a cursor
// made from a layer).
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/desktop/cursor.h"

namespace vt {

struct LayerRecord;

inline constexpr uint8_t SLOT_CURSOR = 70;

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

int32_t CmdCursor();

// The cursor's state back to the start: shown, auto-hide after 2500 ms.
void ResetCursor();

}  // namespace vt
