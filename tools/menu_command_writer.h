// Writing the menu, cursor and tray commands into a script, with the
// argument ids of our command definitions. Texts are text expressions; a
// result names an element by reference ('`' sigil).
//
//   FlowWriter w;
//   WriteMenuItemSet(w, {.path = X().Text("game/next"), .caption = X().Text("次へ"), .order = X().Int(1),
//                        .commandId = X().Int(30002)});
//   WritePopupMenu(w, X().Text("M0/game"));
//   WriteMenuBar(w, 0, X().Text("bar"));  // M0/bar, as the window command resolves it
#pragma once
#include <cstdint>
#include <optional>

#include "desktop/cursor.h"          // SLOT_CURSOR
#include "desktop/menus.h"           // SLOT_MENU_*
#include "desktop/tray.h"            // SLOT_TRAY_ICON
#include "desktop/commands/window_command.h"  // SLOT_WINDOW
#include "tools/expression_builder.h"
#include "tools/flow_writer.h"

namespace vt::tools {

struct MenuItemSetCall {
  std::optional<ExpressionBuilder> path;
  std::optional<ExpressionBuilder> caption;
  std::optional<ExpressionBuilder> order;
  uint8_t orderOperator = 0;  // 0 set, 1 add, 2 subtract, 3 multiply, 4 divide
  std::optional<ExpressionBuilder> visible;
  std::optional<ExpressionBuilder> enabled;
  std::optional<ExpressionBuilder> checked;
  std::optional<ExpressionBuilder> commandId;
};
void WriteMenuItemSet(FlowWriter& w, const MenuItemSetCall& call);

// The pop-up of a menu folder; show must be 1 for it to open.
void WritePopupMenu(FlowWriter& w, const ExpressionBuilder& folder, int64_t show = 1);
void WriteMenuItemDelete(FlowWriter& w, const ExpressionBuilder& path);
// A window's menu bar from a menu folder (an empty text removes it): the
// window command with only its number and its menu folder.
void WriteMenuBar(FlowWriter& w, int64_t window, const ExpressionBuilder& folder);

// What the menu query reads (one of them).
enum class MenuQuery : uint8_t { CAPTION = 2, EXISTS = 3, ORDER = 4, VISIBLE = 5, ENABLED = 6, CHECKED = 7, ID = 8 };
void WriteMenuItemGet(FlowWriter& w, const ExpressionBuilder& result, const ExpressionBuilder& path, MenuQuery query);

struct CursorCall {
  std::optional<ExpressionBuilder> mode;
  std::optional<ExpressionBuilder> delay;
  std::optional<ExpressionBuilder> showOnMove;
  std::optional<ExpressionBuilder> showOnButton;
  std::optional<ExpressionBuilder> showOnWheel;
  std::optional<ExpressionBuilder> x;
  std::optional<ExpressionBuilder> y;
  std::optional<ExpressionBuilder> shape;
  std::optional<ExpressionBuilder> hotX;
  std::optional<ExpressionBuilder> hotY;
  std::optional<ExpressionBuilder> layer;
};
void WriteCursor(FlowWriter& w, const CursorCall& call);

struct TrayIconCall {
  std::optional<ExpressionBuilder> on;
  std::optional<ExpressionBuilder> tip;
  std::optional<ExpressionBuilder> layer;
  std::optional<ExpressionBuilder> menu;
};
void WriteTrayIcon(FlowWriter& w, const TrayIconCall& call);

}  // namespace vt::tools
