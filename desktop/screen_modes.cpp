/*
 * Switches the main window between windowed and full-screen modes and keeps the full-screen menu
 * bar's host window in step. SetScreenMode sets g_fullScreen before EnterFullScreenMode, which
 * measures the display, may pick a smaller display mode, sizes the frame buffer under
 * g_presentLock, strips the frame and calls ChangeDisplayMode. When that switch fails,
 * ChangeDisplayMode falls back to EnterWindowedMode, which restores the logical size and calls
 * RestoreDesktopMode to put back the framed style and the window's own bar. The functions share
 * the client size, the g_monitor* values of the last display found and the device reset request.
 * Each frame, UpdateFullScreenMenuBar shows the host while the cursor is in the top band.
 */
#include "desktop/screen_modes.h"

#include <algorithm>
#include <mutex>

#include "common/drawn_size.h"
#include "common/engine_settings.h"
#include "common/error_codes.h"
#include "common/errors.h"
#include "common/frame_state.h"
#include "common/globals.h"
#include "common/message_box.h"
#include "common/render_flags.h"
#include "common/screen_state.h"
#include "common/sjis.h"
#include "common/window_record.h"
#include "data/project_config.h"
#include "desktop/menus.h"
#include "desktop/windows.h"
#include "layers/layer_record.h"
#include "platform/desktop/cursor.h"
#include "platform/desktop/menus.h"
#include "platform/desktop/windows.h"
#include "platform/input/input.h"
#include "render/presentation.h"
#include "script/object_tree.h"

namespace vt {

plat::WindowHandle g_menuHostWindow = 0;
int32_t g_menuBarHeight = plat::MENU_BAR_HEIGHT;
uint8_t g_menuHostShown = 1;
int32_t g_monitorLeft = 0;
int32_t g_monitorTop = 0;
int32_t g_monitorWidth = 0;
int32_t g_monitorHeight = 0;
// Bits per pixel that a display mode must match, exactly, to be chosen or switched to.
int32_t g_fullScreenDepth = 0;

namespace {

// Removed on entering full screen and added back on leaving it; the thick frame is then dropped
// again unless the project is resizable.
constexpr uint32_t FRAMED_STYLE = plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_THICKFRAME | plat::WS_MINIMIZEBOX;

// Only on this path do mode changes ask for a device reset.
bool GpuMode() { return g_gpuPresent != 0 || g_gpuCompose != 0; }

// Uses the display found last, in virtual-screen coordinates: left 1920 and width 1280 give x
// 2560.
void MoveCursorToMonitorCentre() {
  plat::MoveCursor(g_monitorLeft + g_monitorWidth / 2, g_monitorTop + g_monitorHeight / 2);
}

// The whole shown layer of the main window is drawn again.
void MarkShownLayerDirty() {
  const ObjectNode* shown = MainWindow().shownLayer;
  auto* layer = shown != nullptr ? static_cast<LayerRecord*>(shown->payload) : nullptr;
  if (layer == nullptr) return;
  // The corners are inclusive, so a 640 x 480 layer gets {0, 0, 639, 479}; compose is forced so
  // the band the hidden bar covered is drawn again.
  layer->updateRect = {0, 0, static_cast<int64_t>(layer->width) - 1, static_cast<int64_t>(layer->height) - 1};
  layer->needsCompose = 1;
}

// The window call runs on the main thread, but the flag changes at once, even without a host, so
// the per-frame check does not ask again.
void ShowMenuHost(bool show) {
  const plat::WindowHandle host = g_menuHostWindow;
  if (host != 0) plat::RunOnMainThread([host, show] { plat::ShowWindow(host, show ? plat::SW_SHOW : plat::SW_HIDE); });
  g_menuHostShown = show ? 1 : 0;
}

}  // namespace

// Code 0 means success and reports nothing.
void ReportFrameBufferFailure(int32_t code, int32_t width, int32_t height) {
  if (code == 0) return;
  if (code == ERROR_OUT_OF_MEMORY) {
    ShowMessageBox("", SysText("ＣＧサイズが大きすぎます。X=%d, Y=%d"), width, height);
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return;
  }
  ReportErrorFormat(code, 1, "FrameBuffer");
}

int32_t AllocateFrameBuffer() {
  const int32_t failure = ResizeFrameBuffer();
  ReportFrameBufferFailure(failure, g_drawnWidth, g_drawnHeight);
  return failure == 0 ? 0 : -1;
}

// When the display cannot be read, the outputs get the desktop size known so far, the g_monitor*
// values stay as they were and 0 is returned.
int32_t FindWindowMonitor(plat::WindowHandle window, int32_t* width, int32_t* height) {
  const int32_t display = plat::DisplayOfWindow(window);
  plat::Rect bounds;
  plat::DisplayMode mode;
  if (!plat::GetDisplayBounds(display, &bounds, &mode)) {
    if (width) *width = g_desktopWidth;
    if (height) *height = g_desktopHeight;
    return 0;
  }
  g_monitorLeft = bounds.left;
  g_monitorTop = bounds.top;
  // The origin comes from the display's bounds, the size from its current mode.
  g_monitorWidth = mode.width;
  g_monitorHeight = mode.height;
  if (width) *width = mode.width;
  if (height) *height = mode.height;
  return display;
}

// The ratio is integer: 1920 x 1080 gives 1777, so 1280 x 720 (1777) qualifies and 1366 x 768
// (1778) does not. For logical 800 x 600 and modes 1920x1080, 1280x720, 1600x900 in that order,
// the first is taken, 1280x720 replaces it as smaller in both sides, and 1600x900 does not. A zero
// desktop height or a ratio of 0 gives false.
bool ChooseDisplayMode(const std::vector<plat::DisplayMode>& modes, int32_t desktopWidth, int32_t desktopHeight,
                       int32_t logicalWidth, int32_t logicalHeight, int32_t depth, plat::DisplayMode* chosen) {
  if (desktopHeight <= 0) return false;
  const int64_t ratio = int64_t{desktopWidth} * 1000 / desktopHeight;
  if (ratio <= 0) return false;
  bool found = false;
  plat::DisplayMode best;
  const size_t count = std::min(modes.size(), static_cast<size_t>(DISPLAY_MODE_LIMIT));
  for (size_t i = 0; i < count; ++i) {
    const plat::DisplayMode& m = modes[i];
    if (m.height <= 0 || int64_t{m.width} * 1000 / m.height != ratio) continue;
    if (m.width < logicalWidth || m.height < logicalHeight || m.bitsPerPixel != depth) continue;
    if (!found || (m.width < best.width && m.height < best.height)) {
      best = m;
      found = true;
    }
  }
  if (found && chosen != nullptr) *chosen = best;
  return found;
}

// Any non-zero mode means full screen. 1 is returned even when the switch fell back to windowed.
int32_t SetScreenMode(int32_t mode) {
  if ((mode != 0) == (g_fullScreen != 0)) return 0;
  if (mode != 0) {
    g_fullScreen = 1;
    EnterFullScreenMode();
  } else {
    EnterWindowedMode();
    g_fullScreen = 0;
    g_maximized = 0;
  }
  return 1;
}

void EnterFullScreenMode() {
  WindowRecord& main = MainWindow();
  const plat::WindowHandle window = main.handle;
  // The desktop size becomes the size of the display that holds the window.
  FindWindowMonitor(window, &g_desktopWidth, &g_desktopHeight);
  RecordOtherWindowPlacements();
  plat::SetPerMonitorDpiAware();
  // The bar leaves the window; BuildMenuBar at the end puts it on the menu host, since
  // g_fullScreen is already set.
  plat::SetMenu(window, 0);

  int32_t width = g_desktopWidth;
  int32_t height = g_desktopHeight;
  plat::DisplayMode chosen;
  // Without display mode changes, the client size is the whole display.
  if (g_displayModeChange &&
      ChooseDisplayMode(plat::ListDisplayModes(plat::DisplayOfWindow(window)), g_desktopWidth, g_desktopHeight,
                        main.logicalWidth, main.logicalHeight, g_fullScreenDepth, &chosen)) {
    width = chosen.width;
    height = chosen.height;
  }
  g_clientWidth = width;
  g_clientHeight = height;
  {
    // The drawn size and its frame buffer change under the present lock; a failure is reported but
    // full screen goes on.
    std::lock_guard<std::recursive_mutex> lock(g_presentLock);
    const int32_t failure = ComputeDrawnSize(main.logicalWidth, main.logicalHeight, width, height);
    ReportFrameBufferFailure(failure, width, height);
  }
  SetWindowStyle(window, (GetWindowStyle(window) | plat::WS_POPUP) & ~FRAMED_STYLE);
  // On failure the window is already back in windowed mode, so it is neither moved nor given a bar
  // here.
  if (ChangeDisplayMode() != 0) return;
  const uint32_t flags = plat::SWP_NOZORDER | plat::SWP_NOACTIVATE;
  plat::SetWindowPos(window, plat::HWND_TOP, g_monitorLeft, g_monitorTop, 0, 0,
                     flags | plat::SWP_NOSIZE | plat::SWP_FRAMECHANGED);
  plat::SetWindowPos(window, plat::HWND_TOP, 0, 0, 0, 0, flags | plat::SWP_NOSIZE | plat::SWP_NOMOVE);
  MoveCursorToMonitorCentre();
  BuildMenuBar(main.menuFolder, &main);
}

int32_t ChangeDisplayMode() {
  const plat::WindowHandle window = MainWindow().handle;
  // Asked for up front and withdrawn again on fallback.
  if (GpuMode() && g_displayModeChange) g_deviceResetRequest = 1;
  bool missing = false;
  bool done = false;
  if (g_displayModeChange) {
    // The mode of exactly the client size and depth, when the display has it.
    plat::DisplayMode exact;
    bool found = false;
    for (const plat::DisplayMode& m : plat::ListDisplayModes(plat::DisplayOfWindow(window))) {
      if (m.width == g_clientWidth && m.height == g_clientHeight && m.bitsPerPixel == g_fullScreenDepth) {
        exact = m;
        found = true;
        break;
      }
    }
    missing = !found;
    // The desktop's own size needs no switch.
    const bool desktop = found && exact.width == g_desktopWidth && exact.height == g_desktopHeight;
    // A mode of the desktop's own size enters full screen without switching; with no exact mode,
    // nothing is tried and the failing size is shown.
    if (found) done = plat::EnterWindowFullScreen(window, desktop ? nullptr : &exact);
  } else {
    done = plat::EnterWindowFullScreen(window, nullptr);
  }
  if (done) return 0;
  // Back to the window at the logical size: the window takes it while the
  // full-screen flag still stands (its size follows the client size then).
  const int32_t width = g_clientWidth;
  const int32_t height = g_clientHeight;
  // The size was read above because this call replaces the client size with the logical size; the
  // message names the size that failed, such as 1024 x 768.
  EnterWindowedMode();
  g_fullScreen = 0;
  // The device was made for the window, which stays as it was: no new one
  // (the way back to the window would ask for one).
  if (GpuMode()) g_deviceResetRequest = 0;
  // With a matching mode, the failure is the platform refusing it, and that error is reported
  // instead.
  if (missing) {
    ShowMessageBox("", SysText("PC環境が %d x %d 解像度でのフルスクリーンに対応していません。"), width, height);
  } else {
    ReportError(ERROR_DISPLAY_MODE_REFUSED, 0);
  }
  return -1;
}

void EnterWindowedMode() {
  WindowRecord& main = MainWindow();
  // Only flag value 1 acts; this never turns per-monitor awareness off.
  EnableDpiAwareness(g_perMonitorDpiAwareness);
  if (g_menuHostWindow != 0) plat::SetMenu(g_menuHostWindow, 0);
  g_clientWidth = main.logicalWidth;
  g_clientHeight = main.logicalHeight;
  SetDrawnSize(main.logicalWidth, main.logicalHeight);
  // Full screen ends before the frame buffer is resized to the logical size.
  RestoreDesktopMode();
  if (GpuMode() && g_displayModeChange) g_deviceResetRequest = 1;
  {
    std::lock_guard<std::recursive_mutex> lock(g_presentLock);
    ReportFrameBufferFailure(ResizeFrameBuffer(), g_drawnWidth, g_drawnHeight);
  }
  // The display is read again after leaving, so the desktop size is the restored mode's.
  FindWindowMonitor(main.handle, &g_desktopWidth, &g_desktopHeight);
  MoveCursorToMonitorCentre();
}

void RestoreDesktopMode() {
  WindowRecord& main = MainWindow();
  const plat::WindowHandle window = main.handle;
  plat::LeaveWindowFullScreen(window);
  // While quitting, the style and bar are left as they are.
  const bool quitting = g_quitRequested.load() != 0;
  if (!quitting) {
    uint32_t style = (GetWindowStyle(window) | FRAMED_STYLE) & ~plat::WS_POPUP;
    if (!g_projectConfig.resizable) style &= ~plat::WS_THICKFRAME;
    SetWindowStyle(window, style);
  }
  RestoreOtherWindowPlacements();
  // With a work area of 1920 x 1040 and a logical size of 800 x 600, the window goes to 560, 220,
  // or to 0, 0 when the work area cannot be read; SC_RESTORE then ends the maximised state.
  if (g_maximized == 1) {
    plat::Rect work;
    int32_t x = 0;
    int32_t y = 0;
    if (plat::GetWorkArea(&work)) {
      x = work.left + (work.Width() - main.logicalWidth) / 2;
      y = work.top + (work.Height() - main.logicalHeight) / 2;
    }
    plat::SetWindowPos(window, plat::HWND_TOP, x, y, 0, 0,
                       plat::SWP_NOSIZE | plat::SWP_NOZORDER | plat::SWP_FRAMECHANGED | plat::SWP_NOACTIVATE);
    plat::PostMessage(window, plat::WM_SYSCOMMAND, plat::SC_RESTORE, 0);
  }
  if (!quitting) {
    // The bar goes back to the window, though full screen ends only once
    // this returns.
    const uint8_t fullScreen = g_fullScreen;
    g_fullScreen = 0;
    BuildMenuBar(main.menuFolder, &main);
    g_fullScreen = fullScreen;
  }
}

void EnableDpiAwareness(int32_t flag) {
  if (flag == 1) plat::SetPerMonitorDpiAware();
}

void RecordOtherWindowPlacements() {}

void RestoreOtherWindowPlacements() {}

// The host is a hidden pop-up owned by the main window, as wide as the logical width at creation
// and one bar high. When creation fails, the handle stays 0 and every later show or SetMenu skips
// it.
void CreateMenuHostWindow() {
  g_menuBarHeight = plat::MENU_BAR_HEIGHT;
  plat::WindowCreateParams params;
  params.className = "vtMncl";
  params.title = "vtMncl";
  params.clientWidth = MainWindow().logicalWidth;
  params.clientHeight = g_menuBarHeight;
  params.x = 0;
  params.y = 0;
  params.style = plat::WS_POPUP;
  params.visible = false;
  params.pseudo = true;  // its bar is drawn over the top of the main window
  params.owner = MainWindow().handle;
  const plat::WindowHandle host = plat::CreateWindow(params);
  g_menuHostWindow = host;
  if (host == 0) return;
  plat::SetWindowProc(host, MenuHostWindowProc);
  plat::SetWindowPos(
      host, plat::HWND_TOP, 0, 0, 0, 0,
      plat::SWP_NOSIZE | plat::SWP_NOMOVE | plat::SWP_NOZORDER | plat::SWP_NOACTIVATE | plat::SWP_FRAMECHANGED);
}

// g_menuHostShown starts at 1, so the first windowed frame hides the host once. In full screen,
// the host is shown only when the bar table has a top menu. The cursor is then read again from the
// system in client coordinates: with a bar height of 20, a cursor at y 5 keeps it, and y 20 or
// more hides it and redraws the shown layer.
void UpdateFullScreenMenuBar() {
  if (!g_fullScreen) {
    if (g_menuHostShown) ShowMenuHost(false);
    return;
  }
  WindowRecord& main = MainWindow();
  int32_t y = main.cursorY;
  if (y < g_menuBarHeight) {
    if (!g_menuHostShown && g_menuTables[MENU_TABLE_BAR][0] != 0) ShowMenuHost(true);
    int32_t x = 0;
    plat::GetCursorPos(&x, &y);
    plat::ScreenToClient(main.handle, &x, &y);
  }
  if (y >= g_menuBarHeight && g_menuHostShown) {
    ShowMenuHost(false);
    MarkShownLayerDirty();
  }
}

// In full screen or maximised, the client size stays, the drawn size is fitted into it and the
// window painted black; otherwise the client and drawn size become the new logical size. In both
// cases the failure code is returned unreported.
int32_t ChangeLogicalScreenSize(int32_t width, int32_t height) {
  WindowRecord& main = MainWindow();
  main.logicalWidth = width;
  main.logicalHeight = height;
  if (g_fullScreen || g_maximized) {
    const int32_t failure = ComputeDrawnSize(g_clientWidth, g_clientHeight);
    PaintWindowBlack(main);
    return failure;
  }
  g_clientWidth = width;
  g_clientHeight = height;
  SetDrawnSize(width, height);
  return ResizeFrameBuffer();
}

// The host window is not destroyed; the shown flag goes back to 1, so the next frame hides the
// host again.
void ResetScreenModes() {
  g_menuHostWindow = 0;
  g_menuBarHeight = plat::MENU_BAR_HEIGHT;
  g_menuHostShown = 1;
  g_monitorLeft = g_monitorTop = g_monitorWidth = g_monitorHeight = 0;
  g_fullScreenDepth = 0;
}

}  // namespace vt
