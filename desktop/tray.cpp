/*
 * Shows, changes and removes the main window's tray icon and routes its clicks. CmdTrayIcon
 * resolves an optional layer for the icon, keeps the tip between calls, and adds the icon or
 * modifies it on the main thread, as g_trayShown says. It then builds the tray pop-up table from a
 * menu folder. OnTrayNotify raises the window on clicks and asks for that pop-up at the cursor.
 */
#include "desktop/tray.h"

#include <cstring>
#include <string>

#include "common/frame_state.h"
#include "common/message_box.h"
#include "common/sjis.h"
#include "common/window_record.h"
#include "layers/layer_record.h"
#include "platform/desktop/messages.h"
#include "platform/desktop/tray.h"
#include "platform/desktop/windows.h"
#include "script/command_arguments.h"
#include "script/object_tree.h"
#include "desktop/menus.h"
#include "desktop/windows.h"

namespace vt {

uint8_t g_trayShown = 0;

namespace {

constexpr int TRAY_ARG_ON = 0;
constexpr int TRAY_ARG_TIP = 1;
constexpr int TRAY_ARG_LAYER = 2;
constexpr int TRAY_ARG_MENU = 3;

// The tip kept between calls, cut to fit at a character boundary.
std::string g_tipText;

// The path is resolved against the current layer folder; a negative mode means it could not be
// resolved.
const LayerRecord* LayerNamed(const char* name) {
  char resolved[PATH_BUFFER_SIZE];
  const int8_t mode = ResolvePath(resolved, name, g_layerFolder, 0);
  if (mode < 0) return nullptr;
  const ObjectNode* node = FindNodeByPath(g_layerRoot, resolved, mode);
  return node != nullptr ? static_cast<const LayerRecord*>(node->payload) : nullptr;
}

// The icon's pixels from a layer: 16 x 16 rows, or none after the box
// (the program's icon is shown then).
std::vector<uint8_t> IconPixels(const LayerRecord* layer) {
  // The copy takes 16 x 16 x 4 = 1024 bytes from the layer's pixels.
  constexpr int side = plat::TRAY_ICON_SIDE;
  if (layer->width != side || layer->height != side) {
    ShowMessageBox("", SysText("ICON ERR.\r\nレイヤサイズが %dx%d ではありません。"), side, side);
    return {};
  }
  if (layer->pixels == nullptr) {
    ShowMessageBox("", "%s", SysText("ICON CreateDIBSection エラー"));
    return {};
  }
  std::vector<uint8_t> pixels(layer->pixels, layer->pixels + side * side * 4);
  // A layer without alpha is opaque, whatever its fourth bytes hold.
  if (!layer->hasAlpha)
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0xFF;
  return pixels;
}

}  // namespace

int32_t CmdTrayIcon() {
  // A failed argument evaluation ends the command with -1.
  if (EvaluateCommandArguments(SLOT_TRAY_ICON) != 0) return -1;
  const LayerRecord* layer = nullptr;
  if (const ArgumentEntry* a = GivenArgument(TRAY_ARG_LAYER)) {
    layer = LayerNamed(TextOf(a));
    // A named layer that is not found ends the command with 0 before the tip, the icon or the menu
    // changes.
    if (layer == nullptr) return 0;
  }
  if (const ArgumentEntry* a = GivenArgument(TRAY_ARG_TIP)) {
    const char* text = TextOf(a);
    // The tip is cut to at most 127 bytes at a character boundary and kept for later shows, even
    // when the icon is not shown now.
    g_tipText.assign(text, CutAtCharacter(text, std::strlen(text), TRAY_TIP_SIZE - 1));
  }
  const ArgumentEntry* on = GivenArgument(TRAY_ARG_ON);
  // An on value of 1 adds or modifies the icon, any other given value removes it, and an absent
  // one leaves it as it is.
  if (on != nullptr && on->value != 1) {
    RemoveTrayIcon();
  } else if (on != nullptr) {
    plat::TrayIcon icon;
    icon.window = MainWindow().handle;
    icon.id = TRAY_ICON_ID;
    icon.callbackMessage = WM_TRAY_NOTIFY;
    icon.tip = g_tipText;
    // With no layer or a rejected one, the pixels stay empty and the program's icon is shown.
    if (layer != nullptr) icon.pixels = IconPixels(layer);
    bool shown = false;
    const bool modify = g_trayShown != 0;
    plat::RunOnMainThread([&] { shown = modify ? plat::ModifyTrayIcon(icon) : plat::AddTrayIcon(icon); });
    // The flag is set only on success, so a failed add is tried again as an add next time.
    if (shown) g_trayShown = 1;
  }
  if (const ArgumentEntry* a = GivenArgument(TRAY_ARG_MENU)) {
    std::string path = TextOf(a);
    while (!path.empty() && path.back() == '/') path.pop_back();
    ObjectNode* folder = path.empty() ? nullptr : FindNodeByPath(g_menuRoot, path.c_str(), 1);
    if (folder != nullptr) BuildPopupTable(MENU_TABLE_TRAY, folder);
  }
  return 0;
}

// The flag is cleared before the deletion is queued on the main thread.
void RemoveTrayIcon() {
  if (!g_trayShown) return;
  g_trayShown = 0;
  plat::RunOnMainThread([] { plat::DeleteTrayIcon(); });
}

// Notices for another icon id return 0. Every notice for this icon returns 1, handled or not, and
// the mouse message is the low 32 bits of lParam.
int64_t OnTrayNotify(uint64_t wParam, int64_t lParam) {
  if (wParam != TRAY_ICON_ID) return 0;
  WindowRecord& main = MainWindow();
  switch (static_cast<uint32_t>(lParam)) {
    case plat::WM_LBUTTONDOWN:
      plat::RequestRaiseWindow(main.handle);
      InvalidateWindowImage(&main);
      break;
    case plat::WM_LBUTTONDBLCLK:
    case plat::WM_RBUTTONUP:
      plat::RequestRaiseWindow(main.handle);
      InvalidateWindowImage(&main);
      // A double click or a right-button release also asks for the tray menu at the end of the
      // frame.
      RequestPopupAtCursor(MENU_TABLE_TRAY);
      break;
    default:
      break;
  }
  return 1;
}

// Only the flag and the tip are cleared; a shown icon is not removed.
void ResetTray() {
  g_trayShown = 0;
  g_tipText.clear();
}

}  // namespace vt
