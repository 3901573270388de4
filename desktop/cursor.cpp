#include "desktop/cursor.h"

#include "common/cursor.h"
#include "common/message_box.h"
#include "common/screen_state.h"
#include "common/sjis.h"
#include "common/window_record.h"
#include "layers/layer_record.h"
#include "platform/desktop/messages.h"
#include "platform/desktop/windows.h"
#include "platform/input/input.h"

namespace vt {

std::atomic<uint8_t> g_cursorShown{1};
uint8_t g_cursorMode = CURSOR_AUTO_HIDE;
uint8_t g_cursorAutoHide = 1;
int32_t g_cursorAutoHideDelay = DEFAULT_AUTO_HIDE_DELAY_MS;
std::atomic<uint8_t> g_cursorRequest{CURSOR_REQUEST_NONE};
plat::CursorHandle g_layerCursor = 0;
plat::CursorHandle g_classCursor = 0;

namespace {

// The cursor functions touch the desktop: on the main thread.
void OnMainThread(const std::function<void()>& fn) { plat::RunOnMainThread(fn); }

}  // namespace

void RequestCursorShown() {
  if (g_cursorShown.load(std::memory_order_relaxed) != 0) return;
  MainWindow().autoHideArmed = 0;
  g_cursorRequest.store(CURSOR_REQUEST_SHOW, std::memory_order_relaxed);
  g_cursorShown.store(1, std::memory_order_relaxed);
}

void RequestCursorHidden() {
  g_cursorRequest.store(CURSOR_REQUEST_HIDE, std::memory_order_relaxed);
  g_cursorShown.store(0, std::memory_order_relaxed);
}

void ApplyCursorRequest() {
  const uint8_t request = g_cursorRequest.exchange(CURSOR_REQUEST_NONE, std::memory_order_relaxed);
  if (request == CURSOR_REQUEST_SHOW) ShowCursor(true);
  if (request == CURSOR_REQUEST_HIDE) ShowCursor(false);
}

int32_t ShowCursor(bool show) {
  int32_t count = 0;
  OnMainThread([&] { count = plat::ShowCursor(show); });
  return count;
}

void SetCursorMode(int64_t mode) {
  WindowRecord& main = MainWindow();
  switch (mode) {
    case CURSOR_HIDDEN:
      if (g_cursorShown.load(std::memory_order_relaxed) != 0) RequestCursorHidden();
      main.autoHideArmed = 0;
      g_cursorAutoHide = 0;
      g_cursorMode = CURSOR_HIDDEN;
      break;
    case CURSOR_AUTO_HIDE:
      if (!main.autoHideArmed && g_cursorShown.load(std::memory_order_relaxed) == 0) RequestCursorShown();
      g_cursorAutoHide = 1;
      g_cursorMode = CURSOR_AUTO_HIDE;
      break;
    case CURSOR_SHOWN:
      RequestCursorShown();
      main.autoHideArmed = 0;
      g_cursorAutoHide = 0;
      g_cursorMode = CURSOR_SHOWN;
      break;
    default:
      break;
  }
}

void MoveCursorToClient(int32_t x, int32_t y) {
  const plat::WindowHandle window = MainWindow().handle;
  OnMainThread([window, x, y] {
    int32_t ox = 0;
    int32_t oy = 0;
    plat::ScreenToClient(window, &ox, &oy);  // minus the client origin
    plat::MoveCursor(x - ox, y - oy);
  });
}

void GetCursorInClient(int32_t* x, int32_t* y) {
  plat::GetCursorPos(x, y);
  plat::ScreenToClient(MainWindow().handle, x, y);
}

plat::SystemCursor SystemCursorOfShape(int64_t shape) {
  using plat::SystemCursor;
  static constexpr SystemCursor SHAPES[] = {
      SystemCursor::ARROW,        SystemCursor::IBEAM,     SystemCursor::WAIT,      SystemCursor::CROSS,
      SystemCursor::UP_ARROW,     SystemCursor::SIZE_NWSE, SystemCursor::SIZE_NESW, SystemCursor::SIZE_WE,
      SystemCursor::SIZE_NS,      SystemCursor::SIZE_ALL,  SystemCursor::NO,        SystemCursor::HAND,
      SystemCursor::APP_STARTING, SystemCursor::HELP,
  };
  return shape >= 1 && shape <= 13 ? SHAPES[shape] : SystemCursor::ARROW;
}

plat::CursorHandle MakeCursorFromLayer(const LayerRecord* layer, int32_t width, int32_t height, int32_t hotX,
                                       int32_t hotY) {
  if (layer == nullptr || layer->width != width || layer->height != height) {
    ShowMessageBox("", SysText("CURSOR ERR.\r\nレイヤサイズが %dx%d ではありません。"), width, height);
    return 0;
  }
  if (layer->pixels == nullptr) {
    ShowMessageBox("", "%s", SysText("CURSOR CreateDIBSection エラー"));
    return 0;
  }
  plat::CursorHandle cursor = 0;
  OnMainThread([&] { cursor = plat::CreateColorCursor(layer->pixels, width, height, hotX, hotY); });
  if (cursor == 0) ShowMessageBox("", "%s", SysText("CURSOR CreateIconIndirect エラー"));
  return cursor;
}

void SetClassCursor(plat::CursorHandle cursor) {
  g_classCursor = cursor;
  OnMainThread([cursor] { plat::SetCursor(cursor); });
}

void SetSystemCursorShape(int64_t shape) {
  const plat::SystemCursor system = SystemCursorOfShape(shape);
  plat::CursorHandle cursor = 0;
  OnMainThread([&] { cursor = plat::LoadSystemCursor(system); });
  if (cursor != 0) SetClassCursor(cursor);
}

void SetLayerCursor(const LayerRecord* layer, int32_t hotX, int32_t hotY) {
  if (g_layerCursor != 0) {
    const plat::CursorHandle old = g_layerCursor;
    OnMainThread([old] { plat::DestroyCursor(old); });
    if (g_classCursor == old) g_classCursor = 0;
    g_layerCursor = 0;
  }
  g_layerCursor = MakeCursorFromLayer(layer, layer->width, layer->height, hotX, hotY);
  if (g_layerCursor != 0) SetClassCursor(g_layerCursor);
}

void ResetCursor() {
  g_cursorShown.store(1);
  g_cursorMode = CURSOR_AUTO_HIDE;
  g_cursorAutoHide = 1;
  g_cursorAutoHideDelay = DEFAULT_AUTO_HIDE_DELAY_MS;
  g_cursorRequest.store(CURSOR_REQUEST_NONE);
  g_layerCursor = 0;
  g_classCursor = 0;
}

}  // namespace vt
