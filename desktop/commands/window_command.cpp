/*
 * Carries out three commands: the window command, which makes or changes one of the engine's
 * windows row by row; the hide command; and the info command, which writes one property of a
 * window into a script variable. Each command evaluates its arguments on the calling thread, then
 * runs its work on the main thread and waits for it. The window command takes its record from
 * g_windows by the number argument. g_windowSlots holds -1 for a slot whose window does not exist
 * yet, and the first row creates that window, since every later row uses its handle. A row that
 * returns nonzero ends the command before the rest.
 */
#include "desktop/commands/window_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/engine_settings.h"
#include "common/error_codes.h"
#include "common/frame_state.h"
#include "common/globals.h"
#include "common/message_box.h"
#include "common/program_paths.h"
#include "common/screen_state.h"
#include "common/sjis.h"
#include "common/window_record.h"
#include "layers/dirty_rects.h"
#include "layers/layer_record.h"
#include "platform/desktop/messages.h"
#include "platform/desktop/windows.h"
#include "common/render_flags.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "common/errors.h"
#include "script/object_tree.h"
#include "data/project_config.h"
#include "script/variables.h"
#include "desktop/menus.h"
#include "desktop/screen_modes.h"
#include "desktop/windows.h"

namespace vt {

namespace {

bool Given(int id) { return GivenArgument(id) != nullptr; }

// An argument that is not given reads as 0, so where 0 is also a meaningful value the callers
// check Given first.
int64_t ValueOf(int id) {
  const ArgumentEntry* a = GivenArgument(id);
  return a != nullptr ? a->value : 0;
}

// The window number of the evaluated arguments (the range check has made
// it 0..3).
int32_t WindowNumber(int id) { return static_cast<int32_t>(std::clamp<int64_t>(ValueOf(id), 0, WINDOW_COUNT - 1)); }

// Copies text into a fixed field, cut at a character boundary.
void CopyCut(char* field, size_t fieldSize, const char* text) {
  // The limit fieldSize - 1 keeps one byte for the terminator written after the copied bytes.
  const size_t n = CutAtCharacter(text, std::strlen(text), fieldSize - 1);
  std::memcpy(field, text, n);
  field[n] = '\0';
}

// The layer node at a path against the current layer folder (a path
// without a trailing '/' may name a group or a plain layer); null after
// the report 101250 naming the command and the path.
ObjectNode* FindLayerOrReport(int id) {
  char resolved[PATH_BUFFER_SIZE];
  const int8_t mode = ResolvePath(resolved, TextOf(id), g_layerFolder, 0);
  ObjectNode* node = mode < 0 ? nullptr : FindNodeByPath(g_layerRoot, resolved, mode == 1 ? 1 : 2);
  // A node without a payload counts as missing too, which lets callers cast the payload to
  // LayerRecord unchecked.
  if (node == nullptr || node->payload == nullptr) {
    // A negative mode means resolving failed and resolved was never filled, so the report names
    // the path as the script wrote it.
    ReportScriptErrorFormat(ERROR_NO_SUCH_LAYER, 1, CommandName(SLOT_WINDOW), mode < 0 ? TextOf(id) : resolved);
    return nullptr;
  }
  return node;
}

int32_t ReportBadValue(int id, int64_t value) {
  ReportScriptErrorFormat(ERROR_WINDOW_ARGUMENT, 1, CommandName(SLOT_WINDOW), ArgumentName(SLOT_WINDOW, id), value);
  return -1;
}

// Sizes the window so that its client area is width x height, its top-left
// corner kept; the window procedure's WM_SIZE then fits it.
void SizeClient(WindowRecord* record, int32_t width, int32_t height) {
  plat::Rect now;
  if (!plat::GetWindowRect(record->handle, &now)) return;
  plat::Rect r{0, 0, std::max(width, 1), std::max(height, 1)};
  // AdjustWindowRectEx grows the wanted client rectangle by the frame of the window's current
  // styles, so r then holds the outer size that MoveWindow needs; sizes below 1 were raised to 1
  // first.
  plat::AdjustWindowRectEx(&r, plat::GetWindowLong(record->handle, plat::GWL_STYLE),
                           plat::GetWindowLong(record->handle, plat::GWL_EXSTYLE));
  plat::MoveWindow(record->handle, now.left, now.top, r.Width(), r.Height(), true);
}

// The layer made wholly dirty, so that the next frame presents all of it.
void MakeWhollyDirty(ObjectNode* node) {
  if (node == nullptr || node->payload == nullptr) return;
  static_cast<LayerRecord*>(node->payload)->wholeDirty = 1;
  MarkLayerRectDirty(node);
}

// Rows 1 to 5: the sizes, and the window made when it does not exist yet.
// -1 after a report.
int32_t ApplySizesAndCreate(int32_t number, WindowRecord* record) {
  const bool exists = g_windowSlots[number] != -1;
  // The logical size of an existing window changes only while it is neither full screen nor
  // maximized; a new window always takes the given sizes or SUB_WINDOW_DEFAULT_SIZE.
  const bool free = !g_fullScreen && !g_maximized;
  const int32_t oldWidth = record->logicalWidth;
  const int32_t oldHeight = record->logicalHeight;
  if (!exists) {
    record->logicalWidth =
        Given(WINDOW_ARG_WIDTH) ? static_cast<int32_t>(ValueOf(WINDOW_ARG_WIDTH)) : SUB_WINDOW_DEFAULT_SIZE;
    record->logicalHeight =
        Given(WINDOW_ARG_HEIGHT) ? static_cast<int32_t>(ValueOf(WINDOW_ARG_HEIGHT)) : SUB_WINDOW_DEFAULT_SIZE;
  } else if (free) {
    if (Given(WINDOW_ARG_WIDTH)) record->logicalWidth = static_cast<int32_t>(ValueOf(WINDOW_ARG_WIDTH));
    if (Given(WINDOW_ARG_HEIGHT)) record->logicalHeight = static_cast<int32_t>(ValueOf(WINDOW_ARG_HEIGHT));
  }
  // The aspect rows size the client to a width or a height, capped at the desktop's, and derive
  // the other side from the logical ratio: logical 640 x 480 with aspect width 800 gives an 800 x
  // 600 client. If both are given, the height row runs last and wins. The positive sizes checked
  // here keep the division from being by zero.
  if (exists && free && record->logicalWidth > 0 && record->logicalHeight > 0) {
    if (Given(WINDOW_ARG_ASPECT_WIDTH)) {
      const int64_t w = std::min<int64_t>(ValueOf(WINDOW_ARG_ASPECT_WIDTH), g_desktopWidth);
      SizeClient(record, static_cast<int32_t>(w),
                 static_cast<int32_t>(w * record->logicalHeight / record->logicalWidth));
    }
    if (Given(WINDOW_ARG_ASPECT_HEIGHT)) {
      const int64_t h = std::min<int64_t>(ValueOf(WINDOW_ARG_ASPECT_HEIGHT), g_desktopHeight);
      SizeClient(record, static_cast<int32_t>(h * record->logicalWidth / record->logicalHeight),
                 static_cast<int32_t>(h));
    }
  }
  // This runs after the aspect rows, so when the same command also changed the logical size, the
  // client ends at exactly that size.
  if (exists && (record->logicalWidth != oldWidth || record->logicalHeight != oldHeight)) {
    // A client of the new logical size.
    SetWindowBitmapHeader(record);
    SizeClient(record, record->logicalWidth, record->logicalHeight);
  }
  if (exists) return 0;

  // A new window cannot be made without a title; the report ends the command before anything is
  // created.
  if (!Given(WINDOW_ARG_TITLE)) {
    ReportScriptErrorFormat(ERROR_WINDOW_NEEDS_TITLE, 1, CommandName(SLOT_WINDOW));
    return -1;
  }
  record->x = 0;
  record->y = 0;
  // Each slot gets its own class name; for example, slot 2 gives the instance name followed by
  // _sub_2.
  const std::string className = std::string(g_instanceName) + "_sub_" + std::to_string(number);
  if (CreateEngineWindow(record, plat::SW_SHOW, className.c_str(), TextOf(WINDOW_ARG_TITLE)) == 0) {
    ShowMessageBox(SysText("エラー"), "%s", SysText("ウィンドウが生成できませんでした。"));
    g_quitRequested.store(1);
    return -1;
  }
  if (number != 0) plat::ShowWindow(record->handle, plat::SW_SHOW);
  ResetWindowRecord(record, TextOf(WINDOW_ARG_TITLE));
  g_windowSlots[number] = 1;
  return 0;
}

// Row 10: the z-order. -1 after a report.
int32_t ApplyZOrder(int32_t number, WindowRecord* record) {
  const int64_t place = ValueOf(WINDOW_ARG_Z_ORDER);
  // Place 3 puts a window behind the main window, which has no meaning for the main window itself.
  if (place == 3 && number == 0) return ReportBadValue(WINDOW_ARG_Z_ORDER, place);
  const uint32_t flags =
      plat::SWP_NOMOVE | plat::SWP_NOSIZE | plat::SWP_NOACTIVATE | plat::SWP_FRAMECHANGED | plat::SWP_NOOWNERZORDER;
  const plat::WindowHandle window = record->handle;
  if (place == 1) {
    plat::SetWindowZOrder(window, plat::ZOrder::TOPMOST);
    plat::SetWindowPos(window, plat::HWND_TOP, 0, 0, 0, 0, flags);
    return 0;
  }
  // Every other place first leaves the topmost band, so that top, bottom or behind are taken among
  // ordinary windows; an unknown place stops after this.
  plat::SetWindowZOrder(window, plat::ZOrder::NOT_TOPMOST);
  plat::SetWindowPos(window, plat::HWND_NOTOPMOST, 0, 0, 0, 0, flags);
  switch (place) {
    case 0:
      plat::SetWindowZOrder(window, plat::ZOrder::TOP);
      break;
    case 2:
      plat::SetWindowZOrder(window, plat::ZOrder::BOTTOM);
      break;
    case 3:
      plat::SetWindowZOrder(window, plat::ZOrder::BEHIND, MainWindow().handle);
      break;
    default:
      return 0;
  }
  plat::SetWindowPos(window, plat::HWND_TOP, 0, 0, 0, 0, flags);
  return 0;
}

// Row 14: the layer the window shows. -1 after a report or the box.
int32_t ApplyShownLayer(WindowRecord* record) {
  char resolved[PATH_BUFFER_SIZE];
  const int8_t mode = ResolvePath(resolved, TextOf(WINDOW_ARG_SHOWN_LAYER), g_layerFolder, 0);
  ObjectNode* node = mode < 0 ? nullptr : FindNodeByPath(g_layerRoot, resolved, mode == 1 ? 1 : 2);
  // The previous layer loses its flag before the new one is looked up, so even when the lookup
  // fails it is no longer marked as shown, while record->shownLayer still points at it.
  if (record->shownLayer != nullptr && record->shownLayer->payload != nullptr)
    static_cast<LayerRecord*>(record->shownLayer->payload)->windowShown = 0;
  if (node == nullptr || node->payload == nullptr) {
    ReportScriptErrorFormat(ERROR_NO_SUCH_LAYER, 1, CommandName(SLOT_WINDOW),
                            mode < 0 ? TextOf(WINDOW_ARG_SHOWN_LAYER) : resolved);
    return -1;
  }
  auto* layer = static_cast<LayerRecord*>(node->payload);
  record->shownLayer = node;
  layer->windowShown = 1;
  // A layer of zero width or height is refused with a box: the new link is undone and the program
  // is asked to quit.
  if (layer->width == 0 || layer->height == 0) {
    ShowMessageBox("", "%s", SysText("サイズが 0x0 のレイヤセットを表示対象に指定することは出来ません。"));
    layer->windowShown = 0;
    record->shownLayer = nullptr;
    g_quitRequested.store(1);
    return -1;
  }
  MakeWhollyDirty(node);
  return 0;
}

// Row 23: the sizing frame. 0 (also when only the flag changes in full
// screen).
void ApplyResizable(WindowRecord* record) {
  const uint8_t value = ValueOf(WINDOW_ARG_RESIZABLE) != 0 ? 1 : 0;
  // An unchanged setting does nothing, so repeating the command does not restyle the window.
  if (value == g_projectConfig.resizable) return;
  g_projectConfig.resizable = value;
  // In full screen only the setting is stored; the window's style is left as it is.
  if (g_fullScreen) return;
  // The frame's current extra size is saved in g_oldFrameExtraX/Y and g_frameChangePending is set
  // before the style changes, so the old frame stays known once the thick frame is added or
  // removed.
  GetFrameExtra(record->handle, &g_oldFrameExtraX, &g_oldFrameExtraY);
  g_frameChangePending = 1;
  const uint32_t style = GetWindowStyle(record->handle);
  SetWindowStyle(record->handle, value ? style | plat::WS_THICKFRAME : style & ~plat::WS_THICKFRAME);
  if (g_gpuPresent && g_displayModeChange) g_deviceResetRequest = 1;
}

// The command's rows in their order, on the main thread.
int32_t RunWindowCommand() {
  const int32_t number = WindowNumber(WINDOW_ARG_NUMBER);
  WindowRecord* record = &g_windows[number];
  // Taken before ApplySizesAndCreate may create the window: a new window received its title at
  // creation, so only one that already existed needs SetWindowText.
  const bool existed = g_windowSlots[number] != -1;

  if (ApplySizesAndCreate(number, record) != 0) return -1;
  const plat::WindowHandle window = record->handle;

  if (Given(WINDOW_ARG_TITLE)) {
    const char* title = TextOf(WINDOW_ARG_TITLE);
    // An empty title is stored as a single space.
    CopyCut(record->title, sizeof record->title, title[0] == '\0' ? " " : title);
    if (existed) plat::SetWindowText(window, record->title);
  }
  if (Given(WINDOW_ARG_ALPHA)) record->alpha = static_cast<int32_t>(ValueOf(WINDOW_ARG_ALPHA));
  if (Given(WINDOW_ARG_VISIBLE)) {
    // Any value of 1 or more means visible; ShowWindow runs only when the stored state changes.
    const uint8_t visible = ValueOf(WINDOW_ARG_VISIBLE) >= 1 ? 1 : 0;
    if (visible != record->visible) {
      record->visible = visible;
      plat::ShowWindow(window, visible ? plat::SW_SHOW : plat::SW_HIDE);
    }
  }
  // Only one coordinate may be given; the other keeps the record's value.
  if (Given(WINDOW_ARG_X) || Given(WINDOW_ARG_Y)) {
    if (Given(WINDOW_ARG_X)) record->x = static_cast<int32_t>(ValueOf(WINDOW_ARG_X));
    if (Given(WINDOW_ARG_Y)) record->y = static_cast<int32_t>(ValueOf(WINDOW_ARG_Y));
    plat::SetWindowPos(window, plat::HWND_TOP, record->x, record->y, 0, 0,
                       plat::SWP_NOSIZE | plat::SWP_NOZORDER | plat::SWP_NOACTIVATE | plat::SWP_FRAMECHANGED);
  }
  if (Given(WINDOW_ARG_Z_ORDER) && ApplyZOrder(number, record) != 0) return -1;
  if (Given(WINDOW_ARG_ALLOW_MAXIMIZE)) record->allowMaximize = ValueOf(WINDOW_ARG_ALLOW_MAXIMIZE) != 0 ? 1 : 0;
  if (Given(WINDOW_ARG_ALLOW_MINIMIZE)) record->allowMinimize = ValueOf(WINDOW_ARG_ALLOW_MINIMIZE) != 0 ? 1 : 0;
  if (Given(WINDOW_ARG_CLOSE_MODE)) {
    // Refused before it is stored: the main window keeps its rule.
    const int64_t mode = ValueOf(WINDOW_ARG_CLOSE_MODE);
    // Only the main window's close mode is range-checked; for other windows the value is stored as
    // given, cut to a byte.
    if (number == 0 && (mode < CLOSE_REPORT || mode > CLOSE_QUIT)) return ReportBadValue(WINDOW_ARG_CLOSE_MODE, mode);
    record->closeMode = static_cast<uint8_t>(mode);
  }
  if (Given(WINDOW_ARG_FLASH_COUNT) || Given(WINDOW_ARG_FLASH_TIMEOUT)) {
    // An absent or negative count or timeout is passed as 0.
    FlashEngineWindow(window, static_cast<uint32_t>(std::max<int64_t>(ValueOf(WINDOW_ARG_FLASH_COUNT), 0)),
                      static_cast<uint32_t>(std::max<int64_t>(ValueOf(WINDOW_ARG_FLASH_TIMEOUT), 0)));
  }
  if (Given(WINDOW_ARG_SHOWN_LAYER) && ApplyShownLayer(record) != 0) return -1;
  if (Given(WINDOW_ARG_MENU_FOLDER)) {
    const char* folder = TextOf(WINDOW_ARG_MENU_FOLDER);
    char resolved[PATH_BUFFER_SIZE] = {};
    // An empty folder stores an empty path; a folder that cannot be resolved ends the command with
    // -1 and no report from here.
    if (folder[0] != '\0' && ResolvePath(resolved, folder, g_menuFolder, 0) < 0) return -1;
    CopyCut(record->menuFolder, sizeof record->menuFolder, resolved);
    if (BuildMenuBar(record->menuFolder, record) != 0) return -1;
  }
  // A shape that cannot be built, for example from more than MAX_SHAPE_RECTANGLES pixel runs, ends
  // the command with 1 and skips the later rows.
  if (Given(WINDOW_ARG_SHAPE_LAYER)) {
    ObjectNode* node = FindLayerOrReport(WINDOW_ARG_SHAPE_LAYER);
    if (node == nullptr) return -1;
    // The shape is the main window's, whichever window is named.
    if (SetWindowShapeFromLayer(MainWindow().handle, static_cast<const LayerRecord*>(node->payload)) != 0) return 1;
  }
  if (Given(WINDOW_ARG_DRAG_LAYER)) {
    ObjectNode* node = FindLayerOrReport(WINDOW_ARG_DRAG_LAYER);
    if (node == nullptr) return -1;
    // The drag layer is kept globally as its node, its record and a flag that one is set.
    g_dragLayer = node;
    g_dragLayerRecord = static_cast<LayerRecord*>(node->payload);
    g_dragLayerSet = 1;
  }
  // Outside full screen the maximize box is added or removed only when it differs from the wanted
  // state; 1 means wanted, any other value means not wanted.
  if (Given(WINDOW_ARG_MAXIMIZE_BOX) && !g_fullScreen) {
    const uint32_t style = GetWindowStyle(window);
    const bool wanted = ValueOf(WINDOW_ARG_MAXIMIZE_BOX) == 1;
    if (wanted != ((style & plat::WS_MAXIMIZEBOX) != 0))
      SetWindowStyle(window, wanted ? style | plat::WS_MAXIMIZEBOX : style & ~plat::WS_MAXIMIZEBOX);
  }
  // Only the value 1 brings the window to the foreground; an absent argument reads as 0.
  if (ValueOf(WINDOW_ARG_FOREGROUND) == 1) plat::SetForegroundWindow(window);
  // Full screen applies to the main window only; when SetScreenMode returns nonzero the shown
  // layer is redrawn whole, and MakeWhollyDirty ignores a null layer.
  if (Given(WINDOW_ARG_FULL_SCREEN) && number == 0) {
    if (SetScreenMode(static_cast<int32_t>(ValueOf(WINDOW_ARG_FULL_SCREEN))) != 0) MakeWhollyDirty(record->shownLayer);
  }
  if (Given(WINDOW_ARG_MINIMIZE)) {
    const int64_t value = ValueOf(WINDOW_ARG_MINIMIZE);
    // Value 1 minimizes and then hides the window; 0 restores and shows it; any other value does
    // nothing.
    if (value == 1) {
      plat::ShowWindow(window, plat::SW_MINIMIZE);
      plat::ShowWindow(window, plat::SW_HIDE);
    } else if (value == 0) {
      // Back from the icon, shown.
      plat::ShowWindow(window, plat::SW_RESTORE);
      plat::ShowWindow(window, plat::SW_SHOW);
      g_restorePending = 0;
      g_maximized = 0;
      if (g_displayModeChange) g_deviceResetRequest = 1;
      InvalidateWindowImage(record);
    }
  }
  if (Given(WINDOW_ARG_MAXIMIZE_TOGGLE)) {
    // The toggle goes by g_maximized and only posts the system command, so the change happens when
    // the window procedure handles it; a restore also sets the desktop redraw countdown to 1.
    if (g_maximized) {
      plat::PostMessage(window, plat::WM_SYSCOMMAND, plat::SC_RESTORE, 0);
      g_desktopRedrawCountdown.store(1);
    } else {
      plat::PostMessage(window, plat::WM_SYSCOMMAND, plat::SC_MAXIMIZE, 0);
    }
  }
  if (Given(WINDOW_ARG_RESIZABLE)) ApplyResizable(record);
  return 0;
}

// Writes 0, 0.0 or "" by the variable's type.
void WriteNothing(int32_t variable, int32_t element) {
  const VariableRecord* v = VariableAt(variable);
  // An unknown variable gets nothing; any type other than string or decimal is written as an
  // integer.
  if (v == nullptr) return;
  if (v->type == VARIABLE_STRING)
    WriteElementString(variable, element, "");
  else if (v->type == VARIABLE_DECIMAL)
    WriteElementDouble(variable, element, 0.0);
  else
    WriteElementInt(variable, element, 0);
}

int32_t RunWindowInfo() {
  const int32_t number = WindowNumber(WINDOW_INFO_NUMBER);
  WindowRecord* record = &g_windows[number];
  const ArgumentEntry* result = GivenArgument(WINDOW_INFO_RESULT);
  if (result == nullptr) return 0;
  const int32_t variable = result->variable;
  const int32_t element = result->element;
  // A slot never made, or a window without a handle, answers with the empty value of the
  // variable's type.
  if (g_windowSlots[number] == -1 || record->handle == 0) {
    WriteNothing(variable, element);
    return 0;
  }
  static constexpr int QUERIES[] = {
      WINDOW_INFO_EXISTS,
      WINDOW_INFO_ALPHA,
      WINDOW_INFO_VISIBLE,
      WINDOW_INFO_ACTIVE,
      WINDOW_INFO_TITLE,
      WINDOW_INFO_X,
      WINDOW_INFO_Y,
      WINDOW_INFO_LOGICAL_WIDTH,
      WINDOW_INFO_LOGICAL_HEIGHT,
      WINDOW_INFO_CLIENT_WIDTH,
      WINDOW_INFO_CLIENT_HEIGHT,
      WINDOW_INFO_FULL_SCREEN,
      WINDOW_INFO_MAXIMIZED,
      WINDOW_INFO_MONITOR,
      WINDOW_INFO_ICONIC,
  };
  // The first query given in the order of QUERIES is answered; with none given, nothing is
  // written.
  int query = -1;
  for (int id : QUERIES) {
    if (Given(id)) {
      query = id;
      break;
    }
  }
  plat::Rect rect;
  plat::Rect client;
  switch (query) {
    case WINDOW_INFO_EXISTS:
      WriteElementInt(variable, element, 1);
      break;
    case WINDOW_INFO_ALPHA:
      WriteElementInt(variable, element, record->alpha);
      break;
    case WINDOW_INFO_VISIBLE:
      WriteElementInt(variable, element, record->visible);
      break;
    case WINDOW_INFO_ACTIVE:
      WriteElementInt(variable, element, record->active);
      break;
    case WINDOW_INFO_TITLE: {
      const VariableRecord* v = VariableAt(variable);
      if (v != nullptr && v->type == VARIABLE_STRING) WriteElementString(variable, element, record->title);
      break;
    }
    case WINDOW_INFO_X:
    case WINDOW_INFO_Y:
      // The window's own position, which the record follows.
      if (plat::GetWindowRect(record->handle, &rect)) {
        record->x = rect.left;
        record->y = rect.top;
      }
      WriteElementInt(variable, element, query == WINDOW_INFO_X ? record->x : record->y);
      break;
    case WINDOW_INFO_LOGICAL_WIDTH:
      WriteElementInt(variable, element, record->logicalWidth);
      break;
    case WINDOW_INFO_LOGICAL_HEIGHT:
      WriteElementInt(variable, element, record->logicalHeight);
      break;
    case WINDOW_INFO_CLIENT_WIDTH:
    case WINDOW_INFO_CLIENT_HEIGHT:
      // The client size is read from the window each time, not from the record, so it can differ
      // from the logical size.
      plat::GetClientRect(record->handle, &client);
      WriteElementInt(variable, element, query == WINDOW_INFO_CLIENT_WIDTH ? client.Width() : client.Height());
      break;
    case WINDOW_INFO_FULL_SCREEN:
      WriteElementInt(variable, element, g_fullScreen);
      break;
    case WINDOW_INFO_MAXIMIZED:
      WriteElementInt(variable, element, g_maximized);
      break;
    case WINDOW_INFO_MONITOR:
      WriteElementInt(variable, element, g_monitorIndex);
      break;
    case WINDOW_INFO_ICONIC:
      WriteElementInt(variable, element, plat::IsIconic(record->handle) ? 1 : 0);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace

int32_t FlashEngineWindow(plat::WindowHandle window, uint32_t count, uint32_t timeoutMs) {
  return plat::FlashWindow(window, count, timeoutMs) ? 0 : -1;
}

// Turns a BGRA bitmap into a window shape: each run of non-black pixels in a row becomes a
// rectangle one pixel high, with right and bottom exclusive. For row y = 3 of black, red, red,
// black, the run gives {1, 3, 3, 4}. An empty bitmap yields true with no rectangles; past
// MAX_SHAPE_RECTANGLES the list is cleared and false is returned.
bool BuildRegionFromBitmap(const uint8_t* bgra, int32_t width, int32_t height, std::vector<plat::Rect>* out) {
  out->clear();
  if (bgra == nullptr || width <= 0 || height <= 0) return true;
  for (int32_t y = 0; y < height; ++y) {
    // Rows are width * 4 bytes with no padding; the size_t products keep large bitmaps from
    // overflowing int.
    const uint8_t* row = bgra + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    int32_t x = 0;
    while (x < width) {
      // Alpha is taken as 255: a pixel is left out when it is black.
      auto clear = [&](int32_t at) { return row[at * 4] == 0 && row[at * 4 + 1] == 0 && row[at * 4 + 2] == 0; };
      while (x < width && clear(x)) ++x;
      if (x >= width) break;
      const int32_t start = x;
      while (x < width && !clear(x)) ++x;
      // The check comes before the push, so at most MAX_SHAPE_RECTANGLES rectangles are ever kept.
      if (out->size() >= MAX_SHAPE_RECTANGLES) {
        out->clear();
        return false;
      }
      out->push_back({start, y, x, y + 1});
    }
  }
  return true;
}

int32_t SetWindowShapeFromLayer(plat::WindowHandle window, const LayerRecord* layer) {
  // A layer without pixels or with no area cannot shape the window.
  if (layer == nullptr || layer->pixels == nullptr || layer->width <= 0 || layer->height <= 0) return -1;
  std::vector<plat::Rect> rectangles;
  if (!BuildRegionFromBitmap(layer->pixels, layer->width, layer->height, &rectangles)) return -1;
  // Where the desktop cannot shape windows it says so once; the command
  // goes on.
  plat::SetWindowShape(window, &rectangles);
  return 0;
}

int32_t CmdWindow() {
  if (EvaluateCommandArguments(SLOT_WINDOW) != 0) return -1;
  int32_t result = 0;
  // RunWindowCommand's result comes back once the main thread has run it.
  plat::RunOnMainThread([&] { result = RunWindowCommand(); });
  return result;
}

int32_t CmdWindowHide() {
  if (EvaluateCommandArguments(SLOT_WINDOW_HIDE) != 0) return -1;
  const int32_t number = WindowNumber(0);
  // This command cannot hide the main window; number 0 is reported and refused.
  if (number == 0) {
    ReportScriptErrorFormat(ERROR_MAIN_WINDOW_HIDDEN, 1, CommandName(SLOT_WINDOW_HIDE),
                            ArgumentName(SLOT_WINDOW_HIDE, 0), static_cast<int64_t>(number));
    return -1;
  }
  WindowRecord* record = &g_windows[number];
  plat::RunOnMainThread([&] {
    plat::ShowWindow(record->handle, plat::SW_HIDE);
    // The record follows, so that showing it again is a change.
    if (record->handle != 0) record->visible = 0;
  });
  return 0;
}

int32_t CmdWindowInfo() {
  if (EvaluateCommandArguments(SLOT_WINDOW_INFO) != 0) return -1;
  int32_t result = 0;
  plat::RunOnMainThread([&] { result = RunWindowInfo(); });
  return result;
}

}  // namespace vt
