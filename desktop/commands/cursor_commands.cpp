/*
 * Applies each given argument of the cursor slot in a fixed order, and leaves every setting whose
 * argument is absent as it was. The mode, the auto-hide delay and the three show-again flags go to
 * the cursor code, a global and the main window record. X and Y record the script position on the
 * main window and move the system cursor on one axis at a time. A system shape is applied next.
 * Last, a named layer can supply the cursor picture, with a hot spot taken from arguments 8 and 9.
 */
#include "desktop/commands/cursor_commands.h"

#include "common/screen_state.h"
#include "common/window_record.h"
#include "desktop/cursor.h"
#include "layers/find_layer.h"
#include "script/command_arguments.h"

namespace vt {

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
// The hot-spot ids are read only inside the layer branch, so giving them without a layer has no
// effect.
constexpr int CURSOR_ARG_HOT_X = 8;
constexpr int CURSOR_ARG_HOT_Y = 9;
constexpr int CURSOR_ARG_LAYER = 10;

// A script position along one side in client pixels: moved by the drawn
// picture's margin, not scaled to the drawn size (scripts place the cursor
// by the client's pixels).
int32_t ClientOf(int64_t value, int32_t offset) { return static_cast<int32_t>(value + offset); }

}  // namespace

int32_t CmdCursor() {
  // A failed evaluation returns -1 before any cursor setting changes.
  if (EvaluateCommandArguments(SLOT_CURSOR) != 0) return -1;
  WindowRecord& main = MainWindow();
  if (const ArgumentEntry* a = GivenArgument(CURSOR_ARG_MODE)) SetCursorMode(a->value);
  if (const ArgumentEntry* a = GivenArgument(CURSOR_ARG_DELAY)) g_cursorAutoHideDelay = static_cast<int32_t>(a->value);
  if (const ArgumentEntry* a = GivenArgument(CURSOR_ARG_SHOW_ON_MOVE))
    main.showCursorOnMove = static_cast<uint8_t>(a->value);
  if (const ArgumentEntry* a = GivenArgument(CURSOR_ARG_SHOW_ON_BUTTON))
    main.showCursorOnButton = static_cast<uint8_t>(a->value);
  if (const ArgumentEntry* a = GivenArgument(CURSOR_ARG_SHOW_ON_WHEEL))
    main.showCursorOnWheel = static_cast<uint8_t>(a->value);
  if (const ArgumentEntry* a = GivenArgument(CURSOR_ARG_X)) {
    // The window record keeps the unshifted script value, and only the real move adds the drawn
    // offset.
    main.cursorX = static_cast<int32_t>(a->value);
    int32_t cx = 0;
    int32_t cy = 0;
    // Reading the current client position keeps Y where it is, so giving X alone moves the cursor
    // horizontally only; for example X=100 with offset 8 moves to x=108 with y unchanged.
    GetCursorInClient(&cx, &cy);
    MoveCursorToClient(ClientOf(a->value, g_drawnOffsetX), cy);
  }
  if (const ArgumentEntry* a = GivenArgument(CURSOR_ARG_Y)) {
    main.cursorY = static_cast<int32_t>(a->value);
    int32_t cx = 0;
    int32_t cy = 0;
    GetCursorInClient(&cx, &cy);
    // When both X and Y are given, this second move reads the position the X branch just set, so
    // both axes land on the script values.
    MoveCursorToClient(cx, ClientOf(a->value, g_drawnOffsetY));
  }
  if (const ArgumentEntry* a = GivenArgument(CURSOR_ARG_SHAPE)) SetSystemCursorShape(a->value);
  if (const ArgumentEntry* a = GivenArgument(CURSOR_ARG_LAYER)) {
    // A null text is looked up as the empty string.
    const LayerRecord* layer = FindLayerRecord(a->text != nullptr ? a->text : "");
    // An unknown layer ends the command with 0, yet the mode, position and shape set above stay
    // applied.
    if (layer == nullptr) return 0;
    const ArgumentEntry* hx = GivenArgument(CURSOR_ARG_HOT_X);
    const ArgumentEntry* hy = GivenArgument(CURSOR_ARG_HOT_Y);
    // The hot spot is truncated to 16 bits, so -1 becomes 65535; an absent coordinate is 0.
    const int32_t hotX = hx != nullptr ? static_cast<uint16_t>(hx->value) : 0;
    const int32_t hotY = hy != nullptr ? static_cast<uint16_t>(hy->value) : 0;
    SetLayerCursor(layer, hotX, hotY);
  }
  return 0;
}

}  // namespace vt
