// The engine's windows: their records made and reset, the windows created
// on the platform layer, and the one window procedure of all four windows
// with its handlers. The handlers record what happened for the scripts
// (desktop/window_notices.h), keep the main window's client area in the
// script screen's aspect ratio, and carry out the close rules. Everything
// here runs on the main thread.
#pragma once
#include <cstdint>

#include "common/window_record.h"
#include "platform/desktop/messages.h"
#include "platform/desktop/windows.h"

namespace vt {

struct ObjectNode;
struct LayerRecord;

// The system-menu item that gives the main window its start size back.
inline constexpr uint32_t MENU_ITEM_INITIAL_SIZE = 30001;
// The tray icon's notice.
inline constexpr uint32_t WM_TRAY_NOTIFY = plat::WM_USER + 10;
// The movie notices (an MCI notice, and ours of the same meaning).
inline constexpr uint32_t WM_MOVIE_NOTIFY = plat::WM_USER + 200;
inline constexpr uint32_t WM_MOVIE_GRAPH_EVENT = plat::WM_APP + 1;

// The layer by which the windows can be dragged (the window command sets
// it): its node and record, and whether one is set.
extern ObjectNode* g_dragLayer;
extern LayerRecord* g_dragLayerRecord;
extern uint8_t g_dragLayerSet;
// The main window's frame is about to change thickness (maximise or
// restore of a window without a sizing frame), and its old thickness.
extern uint8_t g_frameChangePending;
extern int32_t g_oldFrameExtraX;
extern int32_t g_oldFrameExtraY;
// The main window is being restored from maximised, and the sizes before.
extern uint8_t g_restorePending;
extern int32_t g_savedClientWidth;
extern int32_t g_savedClientHeight;
extern int32_t g_savedDrawnWidth;
extern int32_t g_savedDrawnHeight;
// The display of the main window.
extern int32_t g_monitorIndex;

// Clears the record for window id: not visible, no layer, no menu, nothing
// presented; and the mouse-move and wheel notes.
void NewWindowRecord(WindowRecord* record, int32_t id);
// The record's defaults before its window is made: the title, opaque,
// sub windows visible, close confirmed, maximise only for the main window,
// the cursor shown again by every mouse event, and its bitmap header.
void ResetWindowRecord(WindowRecord* record, const char* title);
// The bitmap header for the record's logical size.
void SetWindowBitmapHeader(WindowRecord* record);
// Makes the record's window (hidden): 1 on success, 0 on failure.
int32_t CreateEngineWindow(WindowRecord* record, int32_t showCommand, const char* className, const char* title);
// The window procedure of the engine's windows.
int64_t EngineWindowProc(plat::WindowHandle window, uint32_t id, uint64_t wParam, int64_t lParam);
// The procedure of the full-screen menu bar's host window.
int64_t MenuHostWindowProc(plat::WindowHandle window, uint32_t id, uint64_t wParam, int64_t lParam);

// The width and height the window's frame adds to its client area.
void GetFrameExtra(plat::WindowHandle window, int32_t* x, int32_t* y);
uint32_t GetWindowStyle(plat::WindowHandle window);
// Sets the style and lets the frame follow it at once.
void SetWindowStyle(plat::WindowHandle window, uint32_t style);

// Makes the whole shown layer dirty and presents it (paint, activation).
void InvalidateWindowImage(WindowRecord* record);

// The handlers, for the procedure and the tests.
int64_t OnSysCommand(WindowRecord* record, uint64_t command);
void OnClose(WindowRecord* record);
void OnDestroy(WindowRecord* record);
void OnActivate(WindowRecord* record, uint64_t wParam);
void OnDropFiles(uint32_t drop);
int64_t OnCaptionDoubleClick(WindowRecord* record);
void OnLeftButtonDown(WindowRecord* record, int64_t lParam);
void OnMove(WindowRecord* record);
void OnGetMinMaxInfo(WindowRecord* record, plat::MinMaxInfo* info);
void OnSizing(WindowRecord* record, uint64_t edge, plat::Rect* rect);
void OnSize(WindowRecord* record);
void OnWindowPosChanged(WindowRecord* record);

// The geometry of the sizing handlers as pure functions. Track sizes of a
// client in the logical size's ratio on the desktop, frame extra added:
// false (nothing changes) when a frame extra is negative.
struct TrackSizes {
  int32_t minX, minY, maxX, maxY;
};
bool ComputeTrackSizes(int32_t logicalWidth, int32_t logicalHeight, int32_t desktopWidth, int32_t desktopHeight,
                       int32_t frameX, int32_t frameY, TrackSizes* out);
// Moves the edge of the dragged window rectangle that keeps the ratio.
void KeepSizingRatio(uint64_t edge, int32_t logicalWidth, int32_t logicalHeight, int32_t frameX, int32_t frameY,
                     plat::Rect* rect);

// The window state of this module back to the start.
void ResetWindowProcedure();

}  // namespace vt
