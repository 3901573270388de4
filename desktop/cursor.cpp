/*
 * Keeps the cursor's state and carries out the cursor command. Requests set the atomic shown flag
 * and a pending request at once. ApplyCursorRequest takes the pending request once a frame and
 * turns it into a show-count change on the main thread. CmdCursor applies its arguments in a fixed
 * order: mode, delay, show-on switches, X, Y, system shape, then a cursor made from a layer. Every
 * platform call is routed through OnMainThread. ResetCursor puts the values back to their start.
 */
#include "desktop/cursor.h"

#include "common/cursor.h"
#include "common/message_box.h"
#include "common/screen_state.h"
#include "common/sjis.h"
#include "common/window_record.h"
#include "layers/layer_record.h"
#include "platform/input/input.h"
#include "platform/desktop/messages.h"
#include "platform/desktop/windows.h"
#include "script/command_arguments.h"
#include "script/object_tree.h"

namespace vt {

// Atomic because the frame thread reads it during the auto-hide; it changes when a request is
// made, before the platform count follows.
std::atomic<uint8_t> g_cursorShown{1};
uint8_t g_cursorMode = CURSOR_AUTO_HIDE;
uint8_t g_cursorAutoHide = 1;
int32_t g_cursorAutoHideDelay = DEFAULT_AUTO_HIDE_DELAY_MS;
// Holds only the latest request. A show raised after a hide in the same frame replaces the hide.
std::atomic<uint8_t> g_cursorRequest{CURSOR_REQUEST_NONE};
// Owned here: CmdCursor destroys it before making the next one, and g_classCursor may hold the
// same handle.
plat::CursorHandle g_layerCursor = 0;
plat::CursorHandle g_classCursor = 0;

namespace {

// Argument ids of the cursor command.
constexpr int CURSOR_ARG_MODE = 0;
constexpr int CURSOR_ARG_DELAY = 1;
constexpr int CURSOR_ARG_SHOW_ON_MOVE = 2;
constexpr int CURSOR_ARG_SHOW_ON_BUTTON = 3;
constexpr int CURSOR_ARG_SHOW_ON_WHEEL = 4;
constexpr int CURSOR_ARG_X = 5;
constexpr int CURSOR_ARG_Y = 6;
constexpr int CURSOR_ARG_SHAPE = 7;
constexpr int CURSOR_ARG_HOT_X = 8;
constexpr int CURSOR_ARG_HOT_Y = 9;
constexpr int CURSOR_ARG_LAYER = 10;

// The cursor functions touch the desktop: on the main thread.
void OnMainThread(const std::function<void()>& fn) { plat::RunOnMainThread(fn); }

// The layer a name gives against the current layer folder.
const LayerRecord* LayerNamed(const char* name) {
  char resolved[PATH_BUFFER_SIZE];
  // A negative mode means the name does not resolve; otherwise the mode tells FindNodeByPath what
  // kind of node to look for.
  const int8_t mode = ResolvePath(resolved, name, g_layerFolder, 0);
  if (mode < 0) return nullptr;
  const ObjectNode* node = FindNodeByPath(g_layerRoot, resolved, mode);
  return node != nullptr ? static_cast<const LayerRecord*>(node->payload) : nullptr;
}

// A script position along one side in client pixels: moved by the drawn
// picture's margin, not scaled to the drawn size (scripts place the cursor
// by the client's pixels).
int32_t ClientOf(int64_t value, int32_t offset) { return static_cast<int32_t>(value + offset); }

// Moves the cursor to a client point of the main window.
void MoveToClient(int32_t x, int32_t y) {
  // Example: with the client origin at screen (100, 50), ScreenToClient turns (0, 0) into (-100,
  // -50), so client (10, 20) moves the cursor to screen (110, 70).
  const plat::WindowHandle window = MainWindow().handle;
  OnMainThread([window, x, y] {
    int32_t ox = 0;
    int32_t oy = 0;
    plat::ScreenToClient(window, &ox, &oy);  // minus the client origin
    plat::MoveCursor(x - ox, y - oy);
  });
}

// The cursor's present client position.
void CursorInClient(int32_t* x, int32_t* y) {
  // Unlike MoveToClient, this runs on the calling thread.
  plat::GetCursorPos(x, y);
  plat::ScreenToClient(MainWindow().handle, x, y);
}

void SetClassCursor(plat::CursorHandle cursor) {
  g_classCursor = cursor;
  OnMainThread([cursor] { plat::SetCursor(cursor); });
}

}  // namespace

void RequestCursorShown() {
  // An already shown cursor is left alone, so a repeated request never raises the platform's show
  // count twice.
  if (g_cursorShown.load(std::memory_order_relaxed) != 0) return;
  MainWindow().autoHideArmed = 0;
  g_cursorRequest.store(CURSOR_REQUEST_SHOW, std::memory_order_relaxed);
  g_cursorShown.store(1, std::memory_order_relaxed);
}

// Unlike showing, this does not check the flag; callers test g_cursorShown first where it matters.
void RequestCursorHidden() {
  g_cursorRequest.store(CURSOR_REQUEST_HIDE, std::memory_order_relaxed);
  g_cursorShown.store(0, std::memory_order_relaxed);
}

void ApplyCursorRequest() {
  // The exchange clears the request, so each request is carried out at most once.
  const uint8_t request = g_cursorRequest.exchange(CURSOR_REQUEST_NONE, std::memory_order_relaxed);
  if (request == CURSOR_REQUEST_SHOW) ShowCursor(true);
  if (request == CURSOR_REQUEST_HIDE) ShowCursor(false);
}

int32_t ShowCursor(bool show) {
  int32_t count = 0;
  OnMainThread([&] { count = plat::ShowCursor(show); });
  return count;
}

plat::SystemCursor SystemCursorOfShape(int64_t shape) {
  using plat::SystemCursor;
  static constexpr SystemCursor SHAPES[] = {
      SystemCursor::ARROW,        SystemCursor::IBEAM,     SystemCursor::WAIT,      SystemCursor::CROSS,
      SystemCursor::UP_ARROW,     SystemCursor::SIZE_NWSE, SystemCursor::SIZE_NESW, SystemCursor::SIZE_WE,
      SystemCursor::SIZE_NS,      SystemCursor::SIZE_ALL,  SystemCursor::NO,        SystemCursor::HAND,
      SystemCursor::APP_STARTING, SystemCursor::HELP,
  };
  // The shape indexes the 14-entry table directly. Example: 5 gives SIZE_NWSE and 13 gives HELP; 0
  // and anything outside 1..13 give the arrow.
  return shape >= 1 && shape <= 13 ? SHAPES[shape] : SystemCursor::ARROW;
}

plat::CursorHandle MakeCursorFromLayer(const LayerRecord* layer, int32_t width, int32_t height, int32_t hotX,
                                       int32_t hotY) {
  // CmdCursor passes the layer's own size, so there a mismatch cannot happen; only a null layer
  // reaches this box.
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

// Returns -1 only when argument evaluation fails; an unknown layer name still returns 0.
int32_t CmdCursor() {
  if (EvaluateCommandArguments(SLOT_CURSOR) != 0) return -1;
  WindowRecord& main = MainWindow();
  if (const ArgumentEntry* a = GivenArgument(CURSOR_ARG_MODE)) {
    switch (a->value) {
      case CURSOR_HIDDEN:
        // Hidden mode also disarms the auto-hide so that nothing shows the cursor again by itself.
        if (g_cursorShown.load(std::memory_order_relaxed) != 0) RequestCursorHidden();
        main.autoHideArmed = 0;
        g_cursorAutoHide = 0;
        g_cursorMode = CURSOR_HIDDEN;
        break;
      case CURSOR_AUTO_HIDE:
        // If the cursor is hidden but no auto-hide is armed, the hiding came from somewhere else
        // (such as hidden mode), so switching to auto-hide shows it again.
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
  // Not range-checked; the auto-hide compares the elapsed ms against it with '>'.
  if (const ArgumentEntry* a = GivenArgument(CURSOR_ARG_DELAY)) g_cursorAutoHideDelay = static_cast<int32_t>(a->value);
  if (const ArgumentEntry* a = GivenArgument(CURSOR_ARG_SHOW_ON_MOVE))
    main.showCursorOnMove = static_cast<uint8_t>(a->value);
  if (const ArgumentEntry* a = GivenArgument(CURSOR_ARG_SHOW_ON_BUTTON))
    main.showCursorOnButton = static_cast<uint8_t>(a->value);
  if (const ArgumentEntry* a = GivenArgument(CURSOR_ARG_SHOW_ON_WHEEL))
    main.showCursorOnWheel = static_cast<uint8_t>(a->value);
  if (const ArgumentEntry* a = GivenArgument(CURSOR_ARG_X)) {
    // Stores the script value as given; only the actual move adds the drawn picture's horizontal
    // offset. The Y coordinate stays where the cursor is now.
    main.cursorX = static_cast<int32_t>(a->value);
    int32_t cx = 0;
    int32_t cy = 0;
    CursorInClient(&cx, &cy);
    MoveToClient(ClientOf(a->value, g_drawnOffsetX), cy);
  }
  if (const ArgumentEntry* a = GivenArgument(CURSOR_ARG_Y)) {
    main.cursorY = static_cast<int32_t>(a->value);
    int32_t cx = 0;
    int32_t cy = 0;
    CursorInClient(&cx, &cy);
    // The X coordinate stays where the cursor is now, so a Y given alone moves the cursor only
    // vertically.
    MoveToClient(cx, ClientOf(a->value, g_drawnOffsetY));
  }
  if (const ArgumentEntry* a = GivenArgument(CURSOR_ARG_SHAPE)) {
    const plat::SystemCursor shape = SystemCursorOfShape(a->value);
    plat::CursorHandle cursor = 0;
    OnMainThread([&] { cursor = plat::LoadSystemCursor(shape); });
    if (cursor != 0) SetClassCursor(cursor);
  }
  if (const ArgumentEntry* a = GivenArgument(CURSOR_ARG_LAYER)) {
    // A missing name is looked up as an empty one.
    const LayerRecord* layer = LayerNamed(a->text != nullptr ? a->text : "");
    if (layer == nullptr) return 0;
    // The old layer cursor is destroyed first. The class cursor is cleared if it is that handle,
    // so it never names a destroyed cursor, even when building the new cursor fails.
    if (g_layerCursor != 0) {
      const plat::CursorHandle old = g_layerCursor;
      OnMainThread([old] { plat::DestroyCursor(old); });
      if (g_classCursor == old) g_classCursor = 0;
      g_layerCursor = 0;
    }
    const ArgumentEntry* hx = GivenArgument(CURSOR_ARG_HOT_X);
    const ArgumentEntry* hy = GivenArgument(CURSOR_ARG_HOT_Y);
    // The hot spot wraps into 0..65535. Example: -1 becomes 65535 and 70000 becomes 4464.
    const int32_t hotX = hx != nullptr ? static_cast<uint16_t>(hx->value) : 0;
    const int32_t hotY = hy != nullptr ? static_cast<uint16_t>(hy->value) : 0;
    g_layerCursor = MakeCursorFromLayer(layer, layer->width, layer->height, hotX, hotY);
    if (g_layerCursor != 0) SetClassCursor(g_layerCursor);
  }
  return 0;
}

void ResetCursor() {
  // These stores use the default sequentially consistent ordering. The handles are only zeroed; no
  // cursor is destroyed here.
  g_cursorShown.store(1);
  g_cursorMode = CURSOR_AUTO_HIDE;
  g_cursorAutoHide = 1;
  g_cursorAutoHideDelay = DEFAULT_AUTO_HIDE_DELAY_MS;
  g_cursorRequest.store(CURSOR_REQUEST_NONE);
  g_layerCursor = 0;
  g_classCursor = 0;
}

}  // namespace vt
