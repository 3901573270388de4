/*
 * Builds the engine's platform windows and handles their messages. CreateEngineWindow picks a
 * style from the project's main window mode and installs EngineWindowProc, which routes each
 * message to a handler. Some handlers only record a notice for the scripts (keys, buttons, menu
 * ids, wheel, drops); others reshape the main window: OnGetMinMaxInfo bounds the drag, OnSizing
 * keeps the logical ratio while dragging, and OnSize snaps the client to that ratio and resizes
 * the drawn picture and frame buffer. Maximise and restore span several messages: OnSysCommand
 * saves sizes and the old frame thickness in the globals below, and OnSize and OnWindowPosChanged
 * later consume and clear them.
 */
#include "desktop/windows.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/cursor.h"
#include "common/drawn_size.h"
#include "common/engine_lock.h"
#include "common/engine_settings.h"
#include "common/error_codes.h"
#include "common/errors.h"
#include "common/frame_state.h"
#include "common/globals.h"
#include "common/message_box.h"
#include "common/render_flags.h"
#include "common/screen_state.h"
#include "common/sjis.h"
#include "data/project_config.h"
#include "desktop/menus.h"
#include "desktop/screen_modes.h"
#include "desktop/tray.h"
#include "desktop/window_notices.h"
#include "layers/layer_record.h"
#include "media/emote_bridge.h"
#include "media/flash_host.h"
#include "media/movie.h"
#include "platform/core/backend.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/drops.h"
#include "platform/desktop/windows.h"
#include "platform/files/files.h"
#include "render/presentation.h"
#include "script/object_tree.h"

namespace vt {

// OnLeftButtonDown starts a drag only when g_dragLayerSet is nonzero and both pointers are
// non-null.
ObjectNode* g_dragLayer = nullptr;
LayerRecord* g_dragLayerRecord = nullptr;
uint8_t g_dragLayerSet = 0;
// While this is set, OnSize skips the ratio snap; the next OnSize clears it and shifts the window
// by half the change in frame thickness.
uint8_t g_frameChangePending = 0;
int32_t g_oldFrameExtraX = 0;
int32_t g_oldFrameExtraY = 0;
// Set by SC_RESTORE and consumed by OnWindowPosChanged, which puts the four saved sizes back and
// zeroes them.
uint8_t g_restorePending = 0;
int32_t g_savedClientWidth = 0;
int32_t g_savedClientHeight = 0;
int32_t g_savedDrawnWidth = 0;
int32_t g_savedDrawnHeight = 0;
// OnMove compares the monitor it finds with this one to notice a move to another display.
int32_t g_monitorIndex = 0;

namespace {

// Names beyond this count in one drop are not read.
constexpr uint32_t DROP_NAME_LIMIT = 65536;    // names kept of one drop
constexpr uint32_t DROP_NAME_MAX_BYTES = 520;  // bytes kept of one name
// Only the difference between the adjusted rectangle and these sizes is kept, so the frame
// thickness is measured, not this size.
constexpr int32_t FRAME_PROBE_WIDTH = 320;     // the rectangle GetFrameExtra adjusts
constexpr int32_t FRAME_PROBE_HEIGHT = 240;

// The low 16 bits, where command ids travel: 0x12345 gives 0x2345.
uint32_t LowWord(uint64_t v) { return static_cast<uint32_t>(v & 0xFFFF); }

// Device resets are requested only in this mode, and only when g_displayModeChange is also set.
bool GpuMode() { return g_gpuPresent != 0 || g_gpuCompose != 0; }

// Width over height, e.g. 640x480 gives 1.333; a zero or negative height gives 1.0, so no caller
// divides by zero.
double Ratio(int32_t width, int32_t height) {
  return height > 0 ? static_cast<double>(width) / static_cast<double>(height) : 1.0;
}

// The user data set at creation is tried first. The scan never matches handle 0, which OnDestroy
// stores into a destroyed window's record. Null makes the procedure fall back to the default
// handling.
WindowRecord* RecordOf(plat::WindowHandle window) {
  if (auto* record = static_cast<WindowRecord*>(plat::GetWindowUserData(window))) return record;
  // Windows made without a record pointer (tests) are found by handle.
  for (WindowRecord& w : g_windows) {
    if (w.handle != 0 && w.handle == window) return &w;
  }
  return nullptr;
}

// The frame buffer follows the drawn size, under the presenter's lock; a
// failure is reported as at start-up, with the end request.
void ReallocateFrameBuffer() {
  // A recursive lock, so a caller on this thread that already holds g_presentLock does not
  // deadlock.
  std::lock_guard<std::recursive_mutex> lock(g_presentLock);
  AllocateFrameBuffer();
}

// The Flash and movie windows follow the new client area of the main window.
void FitMediaWindows() {
  FitFlashWindow();
  FitMovieWindow();
}

// The layer's absolute position: its own and every ancestor's up to the
// tree's root.
void AbsolutePosition(ObjectNode* node, int64_t* x, int64_t* y) {
  *x = 0;
  *y = 0;
  // Stops at the first node without a layer payload. A layer at (10,5) inside one at (100,50)
  // gives (110,55).
  for (ObjectNode* n = node; n != nullptr; n = n->parent) {
    const auto* layer = static_cast<const LayerRecord*>(n->payload);
    if (layer == nullptr) break;
    *x += layer->x;
    *y += layer->y;
  }
}

}  // namespace

// g_mouseMoved and g_wheelDelta are shared by all windows, so making any record drops the pending
// mouse-move and wheel notes of every window.
void NewWindowRecord(WindowRecord* record, int32_t id) {
  record->id = id;
  record->visible = 0;
  record->alpha = 0;
  record->active = 0;
  record->autoHideArmed = 0;
  record->autoHideStart = 0;
  record->shownLayer = nullptr;
  std::memset(record->menuFolder, 0, sizeof record->menuFolder);
  record->paintedBlack = 0;
  record->classRegistered = 0;
  g_mouseMoved.store(0);
  g_wheelDelta.store(0);
}

void ResetWindowRecord(WindowRecord* record, const char* title) {
  const char* t = title != nullptr ? title : "";
  // At most sizeof title - 1 bytes are kept, without splitting a double-byte character; a null
  // title becomes empty.
  const size_t n = CutAtCharacter(t, std::strlen(t), sizeof record->title - 1);
  std::memcpy(record->title, t, n);
  record->title[n] = '\0';
  record->alpha = 256;
  // The main window keeps the hidden state NewWindowRecord gave it.
  if (record->id != 0) record->visible = 1;
  record->closeMode = CLOSE_CONFIRM;
  record->allowMaximize = record->id == 0 ? 1 : 0;
  record->allowMinimize = 1;
  record->showCursorOnMove = record->showCursorOnButton = record->showCursorOnWheel = 1;
  SetWindowBitmapHeader(record);
}

void SetWindowBitmapHeader(WindowRecord* record) {
  BitmapHeader& h = record->bitmapInfo;
  // Zeroed first, so every field not set below is 0.
  h = BitmapHeader{};
  h.size = 40;
  h.width = record->logicalWidth;
  h.height = record->logicalHeight;
  h.planes = 1;
  h.bitCount = 32;
}

// In mode 0 the main window becomes a borderless popup and the thick frame chosen above is
// dropped. The window is created hidden.
int32_t CreateEngineWindow(WindowRecord* record, int32_t, const char* className, const char* title) {
  record->classRegistered = 1;
  const bool main = record->id == 0;
  const uint8_t mode = g_projectConfig.mainWindowMode;

  uint32_t style =
      plat::WS_CLIPCHILDREN | plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_MINIMIZEBOX | plat::WS_MAXIMIZEBOX;
  if (main && g_projectConfig.resizable) style |= plat::WS_THICKFRAME;
  if (main && mode == 0) style = plat::WS_POPUP | plat::WS_CLIPCHILDREN;
  uint32_t exStyle = 0;
  // In mode 1 every window, sub windows too, is topmost in screensaver mode; in the other modes
  // only the main window gets the tool-window style.
  if (mode == 1) {
    if (g_screensaverMode) exStyle = plat::WS_EX_TOPMOST;
  } else if (main) {
    exStyle = plat::WS_EX_TOOLWINDOW;
  }

  int32_t clientWidth = record->logicalWidth;
  int32_t clientHeight = record->logicalHeight;
  int32_t x = 0;
  int32_t y = 0;
  // Clamped to the work area, then centred: a 1280x720 client in a 1920x1040 work area at the
  // origin lands at (320,160). Other windows start at (0,0).
  if (main || mode == 0) {
    plat::Rect work;
    if (plat::GetWorkArea(&work)) {
      clientWidth = std::min(clientWidth, work.Width());
      clientHeight = std::min(clientHeight, work.Height());
      x = work.left + work.Width() / 2 - clientWidth / 2;
      y = work.top + work.Height() / 2 - clientHeight / 2;
    }
  }

  plat::WindowCreateParams params;
  params.className = className != nullptr ? className : "";
  params.title = title != nullptr ? title : "";
  params.clientWidth = clientWidth;
  params.clientHeight = clientHeight;
  params.x = x;
  params.y = y;
  params.style = style;
  params.exStyle = exStyle;
  params.visible = false;
  // Lets RecordOf find the record through the user data.
  params.userData = record;
  const plat::WindowHandle window = plat::CreateWindow(params);
  // classRegistered is already 1 when creation fails.
  if (window == 0) return 0;
  record->handle = window;
  plat::SetWindowProc(window, EngineWindowProc);

  // OnSysCommand turns this item into a menu command for the scripts.
  if (main) plat::InsertSystemMenuItem(window, 0, MENU_ITEM_INITIAL_SIZE, SysText("ウィンドウサイズ初期化"));
  // Nothing moves or resizes; the frame is recomputed for the style just set.
  const uint32_t flags = plat::SWP_NOSIZE | plat::SWP_NOMOVE | plat::SWP_NOACTIVATE | plat::SWP_FRAMECHANGED;
  if (main && mode == 0) {
    plat::SetWindowPos(window, plat::HWND_NOTOPMOST, 0, 0, 0, 0, flags | plat::SWP_NOOWNERZORDER);
  } else {
    plat::SetWindowPos(window, plat::HWND_TOP, 0, 0, 0, 0, flags);
  }
  // Drops arrive as WM_DROPFILES and go to OnDropFiles.
  plat::DragAcceptFiles(window, true);
  // The screensaver is blocked unless the engine runs as one or the project allows it.
  if (main) plat::SetScreenSaverBlocked(!g_screensaverMode && g_screensaverAllowed == 0);
  if (main && !plat::IsHeadless()) {
    // The window manager owns the frame: these never reach the procedure.
    if (g_captionDoubleClickReport == 1) plat::ReportUnavailable("the caption double click");
    if (g_projectConfig.resizable) plat::ReportUnavailable("the ratio kept while the frame is dragged (set after)");
  }
  return 1;
}

// Handlers that fully handle a message return 0 without calling DefWindowProc; the mouse, close
// and activate-app messages never reach it.
int64_t EngineWindowProc(plat::WindowHandle window, uint32_t id, uint64_t wParam, int64_t lParam) {
  WindowRecord* record = RecordOf(window);
  // No record found, so default handling only.
  if (record == nullptr) return plat::DefWindowProc(window, id, wParam, lParam);
  auto byDefault = [&] { return plat::DefWindowProc(window, id, wParam, lParam); };
  switch (id) {
    case plat::WM_ERASEBKGND:
      // A normal window is painted whole by the presenter; maximised or in
      // full screen the bars around the picture are erased.
      if (!g_fullScreen && !g_maximized) return 0;
      return byDefault();
    case plat::WM_PAINT:
      InvalidateWindowImage(record);
      return byDefault();
    case plat::WM_MOVE:
      OnMove(record);
      return byDefault();
    case plat::WM_SIZING:
      OnSizing(record, wParam, reinterpret_cast<plat::Rect*>(lParam));
      return byDefault();
    case plat::WM_GETMINMAXINFO:
      OnGetMinMaxInfo(record, reinterpret_cast<plat::MinMaxInfo*>(lParam));
      return byDefault();
    case plat::WM_SIZE:
      OnSize(record);
      return byDefault();
    case plat::WM_WINDOWPOSCHANGED:
      OnWindowPosChanged(record);
      return byDefault();
    case plat::WM_COMMAND:
      g_lastMenuCommand = LowWord(wParam);
      return byDefault();
    case plat::WM_SYSCOMMAND:
      // A nonzero result lets the default procedure carry out the command; 0 swallows it, e.g. a
      // refused minimise.
      return OnSysCommand(record, wParam) != 0 ? byDefault() : 0;
    case plat::WM_ACTIVATE:
      OnActivate(record, wParam);
      return byDefault();
    case plat::WM_ACTIVATEAPP:
      InvalidateWindowImage(record);
      return 0;
    case plat::WM_DISPLAYCHANGE:
      return byDefault();
    case plat::WM_DROPFILES:
      OnDropFiles(static_cast<uint32_t>(wParam));
      return byDefault();
    case WM_TRAY_NOTIFY:
      // A nonzero OnTrayNotify result means the notice was taken.
      return OnTrayNotify(wParam, lParam) != 0 ? 0 : byDefault();
    case plat::WM_KEYDOWN:
      // Only the last press is kept; the scripts clear it.
      g_lastKeyDown = static_cast<int32_t>(wParam);
      return byDefault();
    case plat::WM_SYSKEYDOWN:
      // Alt and F10 would open the window menu.
      if (wParam == plat::VK_F10 || wParam == plat::VK_MENU) return 0;
      return byDefault();
    case plat::WM_MOUSEMOVE:
      // The frames take this flag in PollInput.
      g_mouseMoved.store(0x80);
      return 0;
    case plat::WM_LBUTTONDOWN:
      OnLeftButtonDown(record, lParam);
      return 0;
    case plat::WM_RBUTTONDOWN:
      g_lastMouseButton = 2;
      return 0;
    case plat::WM_MBUTTONDOWN:
      g_lastMouseButton = 4;
      return 0;
    case plat::WM_MOUSEWHEEL:
      // The high word as signed: a high word of 0xFF88 gives -120. Only the last message is kept,
      // not a sum.
      g_wheelDelta.store(static_cast<int16_t>((wParam >> 16) & 0xFFFF));
      return 0;
    case plat::WM_NCLBUTTONDBLCLK:
      // A nonzero result means the double click was taken as a notice and the default maximise is
      // skipped.
      return OnCaptionDoubleClick(record) != 0 ? 0 : byDefault();
    case plat::MM_MCINOTIFY:
    case WM_MOVIE_NOTIFY:
      OnMciNotify(wParam);
      return 0;
    case WM_GRAPH_NOTIFY:
      OnGraphEvent();
      return byDefault();
    case plat::WM_CLOSE:
      // OnClose destroys the window itself, so the default close is not run.
      OnClose(record);
      return 0;
    case plat::WM_DESTROY:
      OnDestroy(record);
      return byDefault();
    default:
      return byDefault();
  }
}

// Records menu ids like the engine windows and swallows SC_CLOSE, so this host cannot be closed
// from its system menu; the 0xFFF0 mask drops the low four bits the system keeps for itself.
int64_t MenuHostWindowProc(plat::WindowHandle window, uint32_t id, uint64_t wParam, int64_t lParam) {
  if (id == plat::WM_COMMAND) {
    g_lastMenuCommand = LowWord(wParam);
  } else if (id == plat::WM_SYSCOMMAND && (wParam & 0xFFF0u) == plat::SC_CLOSE) {
    return 0;
  }
  return plat::DefWindowProc(window, id, wParam, lParam);
}

// If the probe grows to (-8,-31,328,248), the extras are 16 and 39. Either out pointer may be
// null.
void GetFrameExtra(plat::WindowHandle window, int32_t* x, int32_t* y) {
  plat::Rect r{0, 0, FRAME_PROBE_WIDTH, FRAME_PROBE_HEIGHT};
  plat::AdjustWindowRectEx(&r, plat::GetWindowLong(window, plat::GWL_STYLE),
                           plat::GetWindowLong(window, plat::GWL_EXSTYLE));
  if (x) *x = r.Width() - FRAME_PROBE_WIDTH;
  if (y) *y = r.Height() - FRAME_PROBE_HEIGHT;
}

uint32_t GetWindowStyle(plat::WindowHandle window) { return plat::GetWindowLong(window, plat::GWL_STYLE); }

// Changing the style word alone does not rebuild the frame; SWP_FRAMECHANGED does, leaving size,
// position and z-order as they are.
void SetWindowStyle(plat::WindowHandle window, uint32_t style) {
  plat::SetWindowLong(window, plat::GWL_STYLE, style);
  plat::SetWindowPos(window, plat::HWND_TOP, 0, 0, 0, 0,
                     plat::SWP_NOSIZE | plat::SWP_NOMOVE | plat::SWP_NOZORDER | plat::SWP_NOOWNERZORDER |
                         plat::SWP_NOACTIVATE | plat::SWP_FRAMECHANGED);
}

void InvalidateWindowImage(WindowRecord* record) {
  if (record->shownLayer == nullptr) return;
  // Only while the script thread is not running is the layer touched and presented here on this
  // thread.
  if (g_scriptThreadState.load() == SCRIPT_THREAD_RUNNING) {
    // The frames run on the script thread and own the layers: the next
    // frame presents the whole layer.
    RequestRepaint(record);
    return;
  }
  auto* layer = static_cast<LayerRecord*>(record->shownLayer->payload);
  if (layer == nullptr) return;
  // An inclusive rectangle: a 640x480 layer gives (0,0)-(639,479).
  layer->updateRect = {0, 0, static_cast<int64_t>(layer->width) - 1, static_cast<int64_t>(layer->height) - 1};
  PresentFrame(record, record->shownLayer);
  layer->needsCompose = 1;
}

int64_t OnSysCommand(WindowRecord* record, uint64_t command) {
  // The initial-size item is reported as a menu command and never passed on.
  if (LowWord(command) == MENU_ITEM_INITIAL_SIZE) {
    if (GpuMode() && g_displayModeChange) g_deviceResetRequest = 1;
    g_lastMenuCommand = MENU_ITEM_INITIAL_SIZE;
    return 0;
  }
  const uint32_t id = record->id;
  switch (static_cast<uint32_t>(command) & 0xFFF0u) {
    case plat::SC_MINIMIZE:
      // The number + 1, so 0 means no notice; it is recorded even when minimising is refused.
      g_minimizeNotice = static_cast<uint8_t>(id + 1);
      return record->allowMinimize;
    case plat::SC_SCREENSAVE:
      // Blocking the screensaver is g_screensaverAllowed at 0.
      return (g_screensaverMode || g_screensaverAllowed != 0) ? 1 : 0;
    case plat::SC_CLOSE:
      // CLOSE_REPORT only notes the request; CLOSE_CONFIRM asks first; CLOSE_WINDOW_ONLY lets only
      // this window close (OnDestroy then does not quit); any other value quits.
      switch (record->closeMode) {
        case CLOSE_REPORT:
          g_closeNotice = 1;
          return 0;
        case CLOSE_CONFIRM: {
          // The frames stop and the cursor shows while the modal box is up; they resume after
          // either answer.
          g_framesSuspended.store(1);
          RequestCursorShown();
          const int answer = plat::MessageBox(record->handle, SysText("終了します。よろしいですか？"), g_projectCaption,
                                              plat::MB_YESNO | plat::MB_ICONINFORMATION);
          g_framesSuspended.store(0);
          // Only "No" cancels; any other answer quits.
          if (answer == plat::IDNO) return 0;
          g_quitRequested.store(1);
          return 1;
        }
        case CLOSE_WINDOW_ONLY:
          return 1;
        default:
          g_quitRequested.store(1);
          return 1;
      }
    case plat::SC_MAXIMIZE:
      // Noted even when maximising is refused.
      g_maximizeNotice = static_cast<uint8_t>(id + 1);
      if (!record->allowMaximize) return 0;
      if (id == 0 && !g_fullScreen) {
        // A window without a sizing frame gets one while maximised; the old frame extra lets
        // OnSize keep the client where it was.
        if (!g_projectConfig.resizable) {
          GetFrameExtra(record->handle, &g_oldFrameExtraX, &g_oldFrameExtraY);
          g_frameChangePending = 1;
          SetWindowStyle(record->handle, GetWindowStyle(record->handle) | plat::WS_THICKFRAME);
        }
        g_maximized = 1;
        // Kept for OnWindowPosChanged to put back on restore.
        g_savedClientWidth = g_clientWidth;
        g_savedClientHeight = g_clientHeight;
        g_savedDrawnWidth = g_drawnWidth;
        g_savedDrawnHeight = g_drawnHeight;
        if (GpuMode() && g_displayModeChange) g_deviceResetRequest = 1;
      }
      return 1;
    case plat::SC_RESTORE:
      // Only a restore from maximised of the windowed main window; restoring from minimised leaves
      // the sizes alone.
      if (id == 0 && !plat::IsIconic(record->handle) && !g_fullScreen) {
        if (!g_projectConfig.resizable) {
          GetFrameExtra(record->handle, &g_oldFrameExtraX, &g_oldFrameExtraY);
          g_frameChangePending = 1;
          SetWindowStyle(record->handle, GetWindowStyle(record->handle) & ~plat::WS_THICKFRAME);
        }
        if (!plat::IsIconic(record->handle)) g_restorePending = 1;
      }
      return 1;
    default:
      return 1;
  }
}

void OnClose(WindowRecord* record) {
  // The slot is freed before the window goes; OnDestroy runs from the destroy that follows.
  g_windowSlots[record->id] = -1;
  plat::DestroyWindow(record->handle);
}

void OnDestroy(WindowRecord* record) {
  if (record->id == 0) RemoveTrayIcon();
  // The window is gone: nothing may be presented into it or read from it.
  // The frame thread reads the handle (a minimised window is not active).
  std::atomic_ref<plat::WindowHandle>(record->handle).store(0, std::memory_order_release);
  record->active = 0;
  // A window-only close ends here; otherwise the menu bars go and the message loop is told to
  // quit.
  if (record->closeMode == CLOSE_WINDOW_ONLY) return;
  DestroyMenuBarHandles();
  plat::PostQuitMessage(0);
}

void OnActivate(WindowRecord* record, uint64_t wParam) {
  // Any nonzero low word counts as active.
  record->active = LowWord(wParam) != 0 ? 1 : 0;
  InvalidateWindowImage(record);
}

void OnDropFiles(uint32_t drop) {
  std::vector<std::string> names;
  {
    std::lock_guard<std::recursive_mutex> lock(g_criticalSection);
    // At most DROP_NAME_LIMIT names are taken.
    const uint32_t count = std::min(plat::DragQueryFile(drop, plat::DROP_COUNT, nullptr, 0), DROP_NAME_LIMIT);
    names.reserve(count);
    // Room for the longest name, the '\' of a folder and the terminator.
    char name[DROP_NAME_MAX_BYTES + 2];
    for (uint32_t i = 0; i < count; ++i) {
      plat::DragQueryFile(drop, i, name, DROP_NAME_MAX_BYTES + 1);
      std::string kept = name;
      // A trailing backslash marks a folder for the scripts.
      if (plat::StatPath(kept).isFolder) kept += '\\';
      names.push_back(std::move(kept));
    }
    std::vector<const char*> pointers;
    pointers.reserve(names.size());
    for (const std::string& n : names) pointers.push_back(n.c_str());
    // Also runs for zero names, which leaves the list empty; the result is not checked.
    // ReplaceDroppedFiles takes g_criticalSection again, which the recursive mutex allows.
    ReplaceDroppedFiles(pointers.data(), static_cast<int32_t>(pointers.size()));
  }
  // The drop is handed back only after the lock is released.
  plat::DragFinish(drop);
}

int64_t OnCaptionDoubleClick(WindowRecord* record) {
  // In report mode the default maximise is skipped, and no notice is recorded while maximised.
  if (g_captionDoubleClickReport == 1) {
    if (!g_maximized) g_captionDoubleClickNotice = static_cast<uint8_t>(record->id + 1);
    return 1;
  }
  // Otherwise the default procedure handles the double click and a desktop redraw is requested.
  g_desktopRedrawCountdown.store(1);
  return 0;
}

void OnLeftButtonDown(WindowRecord* record, int64_t lParam) {
  // Set on every left press, whether or not a drag follows.
  g_lastMouseButton = 1;
  if (!g_dragLayerSet || g_dragLayer == nullptr || g_dragLayerRecord == nullptr) return;
  const LayerRecord& layer = *g_dragLayerRecord;
  const int64_t cx = record->cursorX;
  const int64_t cy = record->cursorY;
  if (cx < 0 || cy < 0 || cx > layer.width - 1 || cy > layer.height - 1) return;
  int64_t ax = 0;
  int64_t ay = 0;
  AbsolutePosition(g_dragLayer, &ax, &ay);
  if (cx < ax || cy < ay || cx >= ax + layer.width || cy >= ay + layer.height) return;
  if (layer.pixels == nullptr) return;
  // Four bytes per pixel: at absolute (100,50) with width 200, a cursor at (110,60) reads byte
  // ((10 * 200) + 10) * 4 = 8040.
  const uint8_t* p = layer.pixels + ((cy - ay) * layer.width + (cx - ax)) * 4;
  const uint32_t colour = p[0] + p[1] * 256u + p[2] * 65536u;
  // A black pixel, its first three bytes all zero, starts no drag.
  if (colour == 0) return;
  // The position is stored before the window number, which marks the request as ready.
  g_dragRequestPosition.store(lParam);
  g_dragRequestWindow.store(static_cast<uint8_t>(record->id + 1));
}

void OnMove(WindowRecord* record) {
  if (record->id != 0) return;
  int32_t width = 0;
  int32_t height = 0;
  const int32_t monitor = FindWindowMonitor(record->handle, &width, &height);
  // The desktop size follows the window's monitor on every move, even when the monitor is
  // unchanged.
  g_desktopWidth = width;
  g_desktopHeight = height;
  if (monitor == g_monitorIndex) return;
  g_monitorIndex = monitor;
  // A windowed GPU picture needs a device reset on the new display.
  if (GpuMode() && !g_fullScreen && !g_maximized && g_displayModeChange) g_deviceResetRequest = 1;
}

// For 640x480 on a 1920x1080 desktop with a 16x39 frame: a=1.333, the largest fit is 1440x1080,
// c=1080 and m=120, giving minimum 176x159 and maximum 1456x1119.
bool ComputeTrackSizes(int32_t logicalWidth, int32_t logicalHeight, int32_t desktopWidth, int32_t desktopHeight,
                       int32_t frameX, int32_t frameY, TrackSizes* out) {
  if (frameX < 0 || frameY < 0) return false;
  const double a = Ratio(logicalWidth, logicalHeight);
  int32_t largestW = desktopWidth;
  int32_t largestH = static_cast<int32_t>(desktopWidth / a);
  if (largestH > desktopHeight) {
    largestW = static_cast<int32_t>(desktopHeight * a);
    largestH = desktopHeight;
  }
  const int32_t c = std::min(largestW, largestH);
  const int32_t m = std::min(logicalWidth, logicalHeight) / 4;
  out->minX = static_cast<int32_t>(frameX + a * m);
  out->minY = frameY + m;
  out->maxX = static_cast<int32_t>(frameX + a * c);
  out->maxY = frameY + c;
  return true;
}

void OnGetMinMaxInfo(WindowRecord* record, plat::MinMaxInfo* info) {
  // Only the windowed, unmaximised main window with a known drawn size is limited.
  if (record->id != 0 || g_fullScreen || g_maximized || g_drawnWidth == 0 || g_drawnHeight == 0 || info == nullptr)
    return;
  int32_t ex = 0;
  int32_t ey = 0;
  GetFrameExtra(record->handle, &ex, &ey);
  TrackSizes t;
  if (!ComputeTrackSizes(record->logicalWidth, record->logicalHeight, g_desktopWidth, g_desktopHeight, ex, ey, &t))
    return;
  info->minTrackX = t.minX;
  info->minTrackY = t.minY;
  info->maxTrackX = t.maxX;
  info->maxTrackY = t.maxY;
  // The query comes many times a second during a drag: the frame buffer is
  // only checked against the largest size here, and reallocated when the
  // drawn size really changes (OnSize).
  if (t.maxX - ex > MAX_DRAWN_WIDTH) {
    ShowMessageBox("", SysText("ＣＧサイズが大きすぎます。X=%d, Y=%d"), t.maxX - ex, t.maxY - ey);
    ReportError(ERROR_OUT_OF_MEMORY, 1);
  }
}

void KeepSizingRatio(uint64_t edge, int32_t logicalWidth, int32_t logicalHeight, int32_t frameX, int32_t frameY,
                     plat::Rect* r) {
  const double a = Ratio(logicalWidth, logicalHeight);
  // The client size of the dragged rectangle; dW is the width change that would match the height,
  // dH the height change that would match the width.
  const int32_t cw = r->right - r->left - frameX;
  const int32_t ch = r->bottom - r->top - frameY;
  const int32_t dW = static_cast<int32_t>(ch * a + 0.5) - cw;
  const int32_t dH = static_cast<int32_t>(cw / a + 0.5) - ch;
  // A side drag moves the other dimension; a corner grows the width on the dragged side when it is
  // short (dW > 0), else moves the dragged horizontal edge. At 4:3 with a 16x39 frame, dragging
  // the right edge to a 900-wide client gives dH = 675 - 600 = 75 on the bottom.
  switch (edge) {
    case plat::WMSZ_LEFT:
    case plat::WMSZ_RIGHT:
      r->bottom += dH;
      break;
    case plat::WMSZ_TOP:
    case plat::WMSZ_BOTTOM:
      r->right += dW;
      break;
    case plat::WMSZ_TOPLEFT:
      if (dW > 0)
        r->left -= dW;
      else
        r->top -= dH;
      break;
    case plat::WMSZ_TOPRIGHT:
      if (dW > 0)
        r->right += dW;
      else
        r->top -= dH;
      break;
    case plat::WMSZ_BOTTOMLEFT:
      if (dW > 0)
        r->left -= dW;
      else
        r->bottom += dH;
      break;
    case plat::WMSZ_BOTTOMRIGHT:
      if (dW > 0)
        r->right += dW;
      else
        r->bottom += dH;
      break;
    default:
      break;
  }
}

void OnSizing(WindowRecord* record, uint64_t edge, plat::Rect* rect) {
  if (record->id != 0 || rect == nullptr) return;
  int32_t ex = 0;
  int32_t ey = 0;
  GetFrameExtra(record->handle, &ex, &ey);
  // The rectangle is changed in place; the platform uses the adjusted one.
  KeepSizingRatio(edge, record->logicalWidth, record->logicalHeight, ex, ey, rect);
}

void OnSize(WindowRecord* record) {
  plat::Rect wr;
  if (!plat::GetWindowRect(record->handle, &wr)) return;
  int32_t ex = 0;
  int32_t ey = 0;
  GetFrameExtra(record->handle, &ex, &ey);
  const bool main = record->id == 0;
  // For 4:3 with a 16x39 frame and a 1016x639 window: W=1000, H=600, r=1.667 > a, so the client
  // becomes 800x600 and the window 816x639.
  if (main && !g_fullScreen && !g_maximized && !g_frameChangePending) {
    const double a = record->logicalHeight < 1 ? 1.0 : Ratio(record->logicalWidth, record->logicalHeight);
    const int32_t W = std::min(g_desktopWidth, wr.Width() - ex);
    const int32_t H = std::min(g_desktopHeight, wr.Height() - ey);
    const double r = H == 0 ? 1.0 : static_cast<double>(W) / H;
    int32_t cw = W;
    int32_t ch = H;
    if (a < r) {
      cw = static_cast<int32_t>(a * H + 0.5);
    } else {
      ch = static_cast<int32_t>(W / a + 0.5);
    }
    if (cw > 0 && ch > 0) {
      g_clientWidth = cw;
      g_clientHeight = ch;
      SetDrawnSize(cw, ch);
      plat::MoveWindow(record->handle, wr.left, wr.top, cw + ex, ch + ey, true);
    }
    // The frame buffer is reallocated even when the snapped size was not positive.
    ReallocateFrameBuffer();
    FitMediaWindows();
  } else {
    int32_t x = wr.left;
    int32_t y = wr.top;
    if (g_frameChangePending) {
      g_frameChangePending = 0;
      // Half the growth on each side keeps the client in place: a frame extra going from 6 to 16
      // moves x left by 5.
      x -= (ex - g_oldFrameExtraX) / 2;
      y -= (ey - g_oldFrameExtraY) / 2;
    }
    // The main window keeps its recorded client size; a sub window keeps its logical size.
    const int32_t cw = main ? g_clientWidth : record->logicalWidth;
    const int32_t ch = main ? g_clientHeight : record->logicalHeight;
    plat::MoveWindow(record->handle, x, y, cw + ex, ch + ey, true);
    if (main) FitMediaWindows();
  }
  if (MotionPluginAvailable()) InitEmoteTransforms();
}

void OnWindowPosChanged(WindowRecord* record) {
  if (g_fullScreen || record->id != 0) return;
  if (g_restorePending) {
    g_restorePending = 0;
    g_maximized = 0;
    SetDrawnSize(g_savedDrawnWidth, g_savedDrawnHeight);
    g_clientWidth = g_savedClientWidth;
    g_clientHeight = g_savedClientHeight;
    g_savedDrawnWidth = g_savedDrawnHeight = g_savedClientWidth = g_savedClientHeight = 0;
    ReallocateFrameBuffer();
    // Here only GPU presenting requests a reset, not GPU composing.
    if (g_gpuPresent && g_displayModeChange) g_deviceResetRequest = 1;
    return;
  }
  if (!g_maximized) return;
  plat::Rect client;
  if (!plat::GetClientRect(record->handle, &client)) return;
  if (client.Width() == g_clientWidth && client.Height() == g_clientHeight) return;
  g_clientWidth = client.Width();
  g_clientHeight = client.Height();
  // The drawn size follows the maximised client under the presenter's lock, and a buffer failure
  // is reported with the client size.
  std::lock_guard<std::recursive_mutex> lock(g_presentLock);
  ReportFrameBufferFailure(ComputeDrawnSize(g_clientWidth, g_clientHeight), g_clientWidth, g_clientHeight);
}

// The notices of window_notices.h are left alone here.
void ResetWindowProcedure() {
  g_dragLayer = nullptr;
  g_dragLayerRecord = nullptr;
  g_dragLayerSet = 0;
  g_frameChangePending = 0;
  g_oldFrameExtraX = g_oldFrameExtraY = 0;
  g_restorePending = 0;
  g_savedClientWidth = g_savedClientHeight = g_savedDrawnWidth = g_savedDrawnHeight = 0;
  g_monitorIndex = 0;
}

}  // namespace vt
