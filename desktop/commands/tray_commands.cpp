/*
 * Carries out the tray command. After its arguments are evaluated, it sets the tip, shows or
 * removes the icon, and builds the tray pop-up's table from a menu folder, each only when its
 * argument is given.
 */
#include "desktop/commands/tray_commands.h"

#include "desktop/menus.h"
#include "desktop/tray.h"
#include "layers/find_layer.h"
#include "script/command_arguments.h"

namespace vt {

namespace {

constexpr int TRAY_ARG_ON = 0;
constexpr int TRAY_ARG_TIP = 1;
constexpr int TRAY_ARG_LAYER = 2;
constexpr int TRAY_ARG_MENU = 3;

}  // namespace

int32_t CmdTrayIcon() {
  if (EvaluateCommandArguments(SLOT_TRAY_ICON) != 0) return -1;
  const LayerRecord* layer = nullptr;
  if (const ArgumentEntry* a = GivenArgument(TRAY_ARG_LAYER)) {
    layer = FindLayerRecord(TextOf(a));
    // An unknown layer ends the command quietly, before the tip, the icon or the menu is touched.
    if (layer == nullptr) return 0;
  }
  if (const ArgumentEntry* a = GivenArgument(TRAY_ARG_TIP)) SetTrayTip(TextOf(a));
  const ArgumentEntry* on = GivenArgument(TRAY_ARG_ON);
  // A given value other than 1 removes the icon; 1 shows it with the layer, which is null when no
  // layer was given.
  if (on != nullptr && on->value != 1) {
    RemoveTrayIcon();
  } else if (on != nullptr) {
    ShowTrayIcon(layer);
  }
  if (const ArgumentEntry* a = GivenArgument(TRAY_ARG_MENU)) {
    ObjectNode* folder = FindMenuFolder(TextOf(a));
    if (folder != nullptr) BuildPopupTable(MENU_TABLE_TRAY, folder);
  }
  return 0;
}

}  // namespace vt
