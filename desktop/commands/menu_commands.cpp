/*
 * Implements four menu script commands over the menu tree. Each evaluates its slot's arguments and
 * finds a node by path; the set, delete and get commands use FindMenuNode, the pop-up command
 * FindMenuFolder. Set changes or creates a node and its item record, delete removes a non-root
 * node, get writes one property into a result variable element, and the pop-up command builds the
 * pop-up table from a folder and requests it at the cursor.
 */
#include "desktop/commands/menu_commands.h"

#include "common/error_codes.h"
#include "common/errors.h"
#include "desktop/menus.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "script/object_tree.h"
#include "script/variables.h"

namespace vt {

namespace {

// Argument ids of the menu commands.
constexpr int SET_PATH = 0;
constexpr int SET_CAPTION = 1;
constexpr int SET_ORDER = 2;
constexpr int SET_VISIBLE = 3;
constexpr int SET_ENABLED = 4;
constexpr int SET_CHECKED = 5;
constexpr int SET_COMMAND_ID = 6;
constexpr int POPUP_PATH = 0;
constexpr int POPUP_SHOW = 1;
constexpr int DELETE_PATH = 0;
constexpr int GET_RESULT = 0;
constexpr int GET_PATH = 1;
constexpr int GET_CAPTION = 2;
constexpr int GET_EXISTS = 3;
constexpr int GET_ORDER = 4;
constexpr int GET_VISIBLE = 5;
constexpr int GET_ENABLED = 6;
constexpr int GET_CHECKED = 7;
constexpr int GET_COMMAND_ID = 8;

}  // namespace

int32_t CmdMenuItemSet() {
  if (EvaluateCommandArguments(SLOT_MENU_ITEM_SET) != 0) return -1;
  const char* path = TextOf(SET_PATH);
  char resolved[PATH_BUFFER_SIZE];
  bool folder = false;
  ObjectNode* node = FindMenuNode(path, resolved, &folder);
  if (resolved[0] == '\0') return -1;  // a path that does not resolve names nothing

  // -1 marks an order that was not given; creating a node requires an order, so -1 never reaches
  // CreateNode.
  int64_t order = -1;
  if (const ArgumentEntry* a = GivenArgument(SET_ORDER)) {
    // The assignment operator works on the current priority, or on 1 for a node not yet made, and
    // the result is narrowed to 32 bits.
    order = static_cast<int32_t>(
        ApplyAssignOperatorMin(a->operatorNumber, node != nullptr ? node->priority : 1, a->value, 1));
    // An existing node is reordered at once, before the caption is checked.
    if (node != nullptr) SetNodeOrder(node, order);
  }
  const ArgumentEntry* caption = GivenArgument(SET_CAPTION);
  MenuItemRecord* item = MenuItemOf(node);
  // A new item needs both a caption and an order; if either is missing, an error is reported and
  // nothing is created.
  if (node == nullptr) {
    if (caption == nullptr) {
      ReportScriptErrorFormat(ERROR_NEW_MENU_ITEM_WITHOUT_CAPTION, 1, CommandName(SLOT_MENU_ITEM_SET), path);
      return -1;
    }
    if (GivenArgument(SET_ORDER) == nullptr) {
      ReportScriptError(ERROR_NEW_LAYER_WITHOUT_ORDER, 1);
      return -1;
    }
    node = CreateNode(g_menuRoot, resolved, order, folder ? 1 : 0);
    if (node == nullptr) return -1;
    item = AttachNameRecord(node, TextOf(SET_CAPTION));
    // If no item record can be attached, the new node is deleted so no node without a record is
    // left behind.
    if (item == nullptr) {
      DeleteMenuNode(node);
      return -1;
    }
  } else if (caption != nullptr && item != nullptr) {
    CopyMenuCaption(item->caption, TextOf(SET_CAPTION));
  }
  // An existing node with no item record gets only the order change; the flags below are skipped.
  if (item == nullptr) return 0;
  if (const ArgumentEntry* a = GivenArgument(SET_VISIBLE)) item->visible = static_cast<uint8_t>(a->value);
  if (const ArgumentEntry* a = GivenArgument(SET_ENABLED)) item->enabled = static_cast<int16_t>(a->value);
  if (const ArgumentEntry* a = GivenArgument(SET_CHECKED)) item->checked = static_cast<uint8_t>(a->value);
  if (const ArgumentEntry* a = GivenArgument(SET_COMMAND_ID)) item->commandId = static_cast<uint64_t>(a->value);
  return 0;
}

int32_t CmdMenuItemDelete() {
  if (EvaluateCommandArguments(SLOT_MENU_ITEM_DELETE) != 0) return -1;
  char resolved[PATH_BUFFER_SIZE];
  bool folder = false;
  // A path that finds nothing deletes nothing and still returns 0.
  ObjectNode* node = FindMenuNode(TextOf(DELETE_PATH), resolved, &folder);
  // The menu root's own folder stays.
  if (node != nullptr && node->parent != nullptr) DeleteMenuNode(node);
  return 0;
}

int32_t CmdMenuItemGet() {
  if (EvaluateCommandArguments(SLOT_MENU_ITEM_GET) != 0) return -1;
  const ArgumentEntry* result = GivenArgument(GET_RESULT);
  // Without a result argument there is nowhere to write, so nothing is done.
  if (result == nullptr) return 0;
  const int32_t variable = result->variable;
  const int32_t element = result->element;
  char resolved[PATH_BUFFER_SIZE];
  bool folder = false;
  const ObjectNode* node = FindMenuNode(TextOf(GET_PATH), resolved, &folder);
  const MenuItemRecord* item = MenuItemOf(node);
  const VariableRecord* v = VariableAt(variable);
  const int8_t type = v != nullptr ? v->type : 0;
  // A missing item writes a zero value that matches the variable's type: an empty string, 0.0 or
  // 0.
  if (item == nullptr) {
    if (type == VARIABLE_STRING) {
      WriteElementString(variable, element, "");
    } else if (type == VARIABLE_DECIMAL) {
      WriteElementDouble(variable, element, 0.0);
    } else {
      WriteElementInt(variable, element, 0);
    }
    return 0;
  }
  // Only the first given property in this order is written; a caption goes only into a string
  // variable, otherwise nothing is written.
  if (GivenArgument(GET_EXISTS) != nullptr) {
    WriteElementInt(variable, element, 1);
  } else if (GivenArgument(GET_VISIBLE) != nullptr) {
    WriteElementInt(variable, element, item->visible);
  } else if (GivenArgument(GET_ENABLED) != nullptr) {
    WriteElementInt(variable, element, item->enabled);
  } else if (GivenArgument(GET_ORDER) != nullptr) {
    WriteElementInt(variable, element, node->priority);
  } else if (GivenArgument(GET_CHECKED) != nullptr) {
    WriteElementInt(variable, element, item->checked);
  } else if (GivenArgument(GET_COMMAND_ID) != nullptr) {
    WriteElementInt(variable, element, static_cast<int64_t>(item->commandId));
  } else if (GivenArgument(GET_CAPTION) != nullptr && type == VARIABLE_STRING) {
    WriteElementString(variable, element, item->caption);
  }
  return 0;
}

int32_t CmdPopupMenu() {
  if (EvaluateCommandArguments(SLOT_POPUP_MENU) != 0) return -1;
  const ArgumentEntry* show = GivenArgument(POPUP_SHOW);
  // Only a show value of exactly 1 opens the menu; any other value or none returns 0 with no
  // effect.
  if (show == nullptr || show->value != 1) return 0;
  ObjectNode* folder = FindMenuFolder(TextOf(POPUP_PATH));
  if (folder == nullptr) return 0;
  // If the table cannot be built, no pop-up is requested.
  if (!BuildPopupTable(MENU_TABLE_POPUP, folder)) return 0;
  RequestPopupAtCursor(MENU_TABLE_POPUP);
  return 0;
}

}  // namespace vt
