/*
 * Writes the menu, pop-up, menu bar, cursor and tray commands into a FlowWriter. The call structs
 * hold optional expressions, and the local Add helper writes only the ones present, each under a
 * fixed argument id numbered from 0 in field order. A struct with nothing set writes a command
 * with no arguments.
 */
#include "tools/menu_command_writer.h"

#include <vector>

namespace vt::tools {

namespace {
// The kind defaults to integer, and op to 0, which the header's orderOperator lists as set.
void Add(std::vector<ScriptArgument>& args, uint8_t id, const std::optional<ExpressionBuilder>& e,
         uint8_t kind = KIND_INTEGER, uint8_t op = 0) {
  if (e) args.push_back(Argument(id, *e, kind, op));
}
}  // namespace

void WriteMenuItemSet(FlowWriter& w, const MenuItemSetCall& call) {
  std::vector<ScriptArgument> args;
  Add(args, 0, call.path, KIND_TEXT);
  Add(args, 1, call.caption, KIND_TEXT);
  // Only the order argument carries an assign operator; the others go with op 0.
  Add(args, 2, call.order, KIND_INTEGER, call.orderOperator);
  Add(args, 3, call.visible);
  Add(args, 4, call.enabled);
  Add(args, 5, call.checked);
  Add(args, 6, call.commandId);
  w.Add(SLOT_MENU_ITEM_SET, std::move(args));
}

void WritePopupMenu(FlowWriter& w, const ExpressionBuilder& folder, int64_t show) {
  // show is written as an integer literal; the header notes it must be 1 for the menu to open.
  w.Add(SLOT_POPUP_MENU, {Argument(0, folder, KIND_TEXT), Argument(1, ExpressionBuilder().Int(show))});
}

void WriteMenuItemDelete(FlowWriter& w, const ExpressionBuilder& path) {
  w.Add(SLOT_MENU_ITEM_DELETE, {Argument(0, path, KIND_TEXT)});
}

void WriteMenuBar(FlowWriter& w, int64_t window, const ExpressionBuilder& folder) {
  // Only the window number and the menu folder are given, so every other window argument is
  // absent.
  w.Add(SLOT_WINDOW, {Argument(WINDOW_ARG_NUMBER, ExpressionBuilder().Int(window)),
                      Argument(WINDOW_ARG_MENU_FOLDER, folder, KIND_TEXT)});
}

void WriteMenuItemGet(FlowWriter& w, const ExpressionBuilder& result, const ExpressionBuilder& path, MenuQuery query) {
  // The query is the argument id itself, carrying the value 1; the result is argument 0 and the
  // path argument 1. For example, MenuQuery::CHECKED writes id 7 with value 1.
  w.Add(SLOT_MENU_ITEM_GET, {Argument(0, result), Argument(1, path, KIND_TEXT),
                             Argument(static_cast<uint8_t>(query), ExpressionBuilder().Int(1))});
}

void WriteCursor(FlowWriter& w, const CursorCall& call) {
  std::vector<ScriptArgument> args;
  Add(args, 0, call.mode);
  Add(args, 1, call.delay);
  Add(args, 2, call.showOnMove);
  Add(args, 3, call.showOnButton);
  Add(args, 4, call.showOnWheel);
  Add(args, 5, call.x);
  Add(args, 6, call.y);
  Add(args, 7, call.shape);
  Add(args, 8, call.hotX);
  Add(args, 9, call.hotY);
  Add(args, 10, call.layer, KIND_TEXT);
  w.Add(SLOT_CURSOR, std::move(args));
}

void WriteTrayIcon(FlowWriter& w, const TrayIconCall& call) {
  std::vector<ScriptArgument> args;
  Add(args, 0, call.on);
  Add(args, 1, call.tip, KIND_TEXT);
  Add(args, 2, call.layer, KIND_TEXT);
  Add(args, 3, call.menu, KIND_TEXT);
  w.Add(SLOT_TRAY_ICON, std::move(args));
}

}  // namespace vt::tools
