/*
 * Lists the command-table slot of each built command handler and hands that list to the command
 * table. The list is a constexpr array of slot and handler pairs. Several slots may share one
 * handler (CmdNoOperation is listed seven times), but no slot may appear twice. EachSlotOnce runs
 * at compile time over the whole list, so a duplicated or out-of-range slot stops the build and
 * never reaches SetCommandHandlers. RegisterCommandHandlers passes the array with its length from
 * std::size, so the count follows the list as lines are added or removed.
 */
#include "shell/wiring/command_slots.h"

#include <iterator>

#include "data/commands/file_commands.h"
#include "data/commands/text_data_commands.h"
#include "desktop/commands/cursor_commands.h"
#include "desktop/commands/input_commands.h"
#include "desktop/commands/menu_commands.h"
#include "desktop/commands/platform_commands.h"
#include "desktop/commands/tray_commands.h"
#include "desktop/commands/window_command.h"
#include "images/commands/image_sheet_commands.h"
#include "layers/commands/image_operation.h"
#include "layers/commands/layer_commands.h"
#include "layers/commands/layer_set_command.h"
#include "media/commands/emote_commands.h"
#include "media/commands/flash_commands.h"
#include "media/commands/movie_commands.h"
#include "media/commands/sound_commands.h"
#include "save/commands/load_data.h"
#include "save/commands/save_command.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "script/commands/arguments_only_commands.h"
#include "script/commands/flow_commands.h"
#include "script/commands/math_commands.h"
#include "script/commands/option_flags_command.h"
#include "script/commands/run_control_command.h"
#include "script/commands/task_commands.h"
#include "script/commands/variable_commands.h"
#include "shell/wiring/system_variables.h"
#include "text/commands/message_commands.h"
#include "text/commands/text_style_commands.h"

namespace vt {

namespace {

// Slots 17 to 20, 30 to 42, 60, 83 and 111 to 118 are never assigned.
// clang-format off
constexpr SlotHandler SLOT_HANDLERS[] = {
    {SLOT_ARGUMENTS_ONLY_0, CmdArgumentsOnly0},
    {SLOT_LAYER_SET, CmdLayerSet},
    {SLOT_IMAGE_OPERATION, CmdImageOperation},
    {SLOT_OBJECT_DELETE, CmdObjectDelete},
    {SLOT_OBJECT_INFO, CmdObjectInfo},
    {SLOT_COPY_TEXT_TO_CLIPBOARD, CmdCopyTextToClipboard},
    {SLOT_PASTE_TEXT_FROM_CLIPBOARD, CmdPasteTextFromClipboard},
    {SLOT_ARGUMENTS_ONLY_7, CmdArgumentsOnly7},
    {SLOT_READ_TEXT_DATA, CmdReadTextData},
    {SLOT_NO_OPERATION_9, CmdNoOperation},
    {SLOT_MESSAGE_BOX, CmdMessageBox},
    {SLOT_ELSE_IF, CmdElseIf},
    {SLOT_EMOTE_CONTROL, CmdEmoteControl},
    {SLOT_EMOTE_QUERY, CmdEmoteQuery},
    {SLOT_END_PROGRAM, CmdEndProgram},
    {SLOT_SET_OPTION_FLAGS, CmdSetOptionFlags},
    {SLOT_ARGUMENTS_ONLY_16, CmdArgumentsOnly16},
    {SLOT_FILE_OPERATION, CmdFileOperation},
    {SLOT_FILE_QUERY, CmdFileQuery},
    {SLOT_FLASH_OPEN, CmdFlashOpen},
    {SLOT_FLASH_CLOSE, CmdFlashClose},
    {SLOT_FLASH_STATUS, CmdFlashStatus},
    {SLOT_DECLARE_DECIMAL, CmdDeclareDecimal},
    {SLOT_TEXT_STYLE_SET, CmdTextStyleSet},
    {SLOT_TEXT_STYLE_INFO, CmdTextStyleInfo},
    {SLOT_SET_FRAME_RATE, CmdSetFrameRate},
    {SLOT_GOTO, CmdGoto},
    {SLOT_GOSUB, CmdGosub},
    {SLOT_IF, CmdIf},
    {SLOT_JUMP_TO_BLOCK_END, CmdJumpToBlockEnd},
    {SLOT_BLOCK_BREAK, CmdBlockBreak},
    {SLOT_BLOCK_REPEAT, CmdBlockRepeat},
    {SLOT_BLOCK_END, CmdBlockEnd},
    {SLOT_INPUT_SETTINGS, CmdInputSettings},
    {SLOT_DECLARE_INTEGER, CmdDeclareInteger},
    {SLOT_NO_OPERATION_52, CmdNoOperation},
    {SLOT_LABEL_EXISTS, CmdLabelExists},
    {SLOT_LET, CmdLet},
    {SLOT_LOAD_DATA, CmdLoadData},
    {SLOT_LOOP, CmdLoop},
    {SLOT_LOOP_BREAK, CmdLoopBreak},
    {SLOT_LOOP_CONTINUE, CmdLoopContinue},
    {SLOT_LOOP_END, CmdLoopEnd},
    {SLOT_MATH, CmdMath},
    {SLOT_COMPUTE_GEOMETRY, CmdComputeGeometry},
    {SLOT_MENU_ITEM_SET, CmdMenuItemSet},
    {SLOT_POPUP_MENU, CmdPopupMenu},
    {SLOT_MENU_ITEM_DELETE, CmdMenuItemDelete},
    {SLOT_MENU_ITEM_GET, CmdMenuItemGet},
    {SLOT_ARGUMENTS_ONLY_67, CmdArgumentsOnly67},
    {SLOT_ARGUMENTS_ONLY_68, CmdArgumentsOnly68},
    {SLOT_ARGUMENTS_ONLY_69, CmdArgumentsOnly69},
    {SLOT_MOVIE_PLAY, CmdMoviePlay},
    {SLOT_MOVIE_STOP, CmdMovieStop},
    {SLOT_MOVIE_STATUS, CmdMovieStatus},
    {SLOT_CURSOR, CmdCursor},
    {SLOT_ARGUMENTS_ONLY_74, CmdArgumentsOnly74},
    {SLOT_NO_OPERATION_75, CmdNoOperation},
    {SLOT_READ_REGISTRY, CmdReadRegistry},
    {SLOT_RETURN, CmdReturn},
    {SLOT_NO_OPERATION_78, CmdNoOperation},
    {SLOT_MESSAGE_END, CmdMessageEnd},
    {SLOT_NO_OPERATION_80, CmdNoOperation},
    {SLOT_NO_OPERATION_81, CmdNoOperation},
    {SLOT_NO_OPERATION_82, CmdNoOperation},
    {SLOT_SAVE_DATA, CmdSaveData},
    {SLOT_CLEAR_DATA_BUFFERS, CmdClearDataBuffers},
    {SLOT_ARGUMENTS_ONLY_86, CmdArgumentsOnly86},
    {SLOT_SOUND_CONTROL, CmdSoundControl},
    {SLOT_SOUND_DELETE, CmdSoundDelete},
    {SLOT_SOUND_STATUS, CmdSoundStatus},
    {SLOT_DECLARE_STRING, CmdDeclareString},
    {SLOT_RUN_CONTROL, CmdRunControl},
    {SLOT_SCRIPT_FILE_INFO, CmdScriptFileInfo},
    {SLOT_TASK_START, CmdTaskStart},
    {SLOT_TASK_END, CmdTaskEnd},
    {SLOT_TASK_INFO, CmdTaskInfo},
    {SLOT_MESSAGE_SETTINGS, CmdMessageSettings},
    {SLOT_MESSAGE_INFO, CmdMessageInfo},
    {SLOT_TRAY_ICON, CmdTrayIcon},
    {SLOT_ARGUMENTS_ONLY_99, CmdArgumentsOnly99},
    {SLOT_VARIABLE_OPERATION, CmdVariableOperation},
    {SLOT_VARIABLE_INFO, CmdVariableInfo},
    {SLOT_WAIT, CmdWait},
    {SLOT_WINDOW, CmdWindow},
    {SLOT_WINDOW_HIDE, CmdWindowHide},
    {SLOT_WINDOW_INFO, CmdWindowInfo},
    {SLOT_IMAGE_SHEET, CmdImageSheet},
    {SLOT_IMAGE_SHEET_FREE, CmdImageSheetFree},
    {SLOT_IMAGE_SHEET_INFO, CmdImageSheetInfo},
    {SLOT_MESSAGE_APPEND_TEXT, CmdMessageAppendText},
    {SLOT_MESSAGE_APPEND_VALUE, CmdMessageAppendValue},
};
// clang-format on

// True when every slot of the list lies in the table and is listed once.
constexpr bool EachSlotOnce() {
  // One flag per slot of the table, all false at first; a slot's flag is set once its entry has
  // been seen.
  bool listed[COMMAND_SLOT_COUNT] = {};
  // Entries are checked in list order, but the order has no bearing on the result; only the slots
  // matter.
  for (const SlotHandler& entry : SLOT_HANDLERS) {
    // The range test comes before the flag is read, so a negative slot, or one at or past
    // COMMAND_SLOT_COUNT, returns false without indexing outside listed. A second entry for a slot
    // finds that slot's flag already set: with two entries for SLOT_GOTO, the second sees
    // listed[SLOT_GOTO] true and the check fails.
    if (entry.slot < 0 || entry.slot >= COMMAND_SLOT_COUNT || listed[entry.slot]) return false;
    listed[entry.slot] = true;
  }
  // Reached only when each entry has passed both tests.
  return true;
}
// Evaluated when this file is compiled; a failing list gives this message and no build.
static_assert(EachSlotOnce(), "a slot is listed twice, or lies outside the command table");

}  // namespace

// The list has static storage, so it stays valid for the later fills that the table makes from it.
// The count passed is the number of entries, not COMMAND_SLOT_COUNT.
void RegisterCommandHandlers() { SetCommandHandlers(SLOT_HANDLERS, std::size(SLOT_HANDLERS)); }

}  // namespace vt
