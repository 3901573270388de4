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
const SlotHandler SLOT_HANDLERS[] = {
    {0, CmdArgumentsOnly0},
    {1, CmdLayerSet},
    {SLOT_IMAGE_OPERATION, CmdImageOperation},
    {3, CmdObjectDelete},
    {4, CmdObjectInfo},
    {5, CmdCopyTextToClipboard},
    {6, CmdPasteTextFromClipboard},
    {7, CmdArgumentsOnly7},
    {8, CmdReadTextData},
    {9, CmdNoOperation},
    {10, CmdMessageBox},
    {11, CmdElseIf},
    {12, CmdEmoteControl},
    {13, CmdEmoteQuery},
    {14, CmdEndProgram},
    {SLOT_SET_OPTION_FLAGS, CmdSetOptionFlags},
    {16, CmdArgumentsOnly16},
    {21, CmdFileOperation},
    {22, CmdFileQuery},
    {SLOT_FLASH_OPEN, CmdFlashOpen},
    {SLOT_FLASH_CLOSE, CmdFlashClose},
    {SLOT_FLASH_STATUS, CmdFlashStatus},
    {26, CmdDeclareDecimal},
    {27, CmdTextStyleSet},
    {28, CmdTextStyleInfo},
    {29, CmdSetFrameRate},
    {43, CmdGoto},
    {44, CmdGosub},
    {45, CmdIf},
    {46, CmdJumpToBlockEnd},
    {47, CmdBlockBreak},
    {48, CmdBlockRepeat},
    {49, CmdBlockEnd},
    {50, CmdInputSettings},
    {51, CmdDeclareInteger},
    {52, CmdNoOperation},
    {53, CmdLabelExists},
    {54, CmdLet},
    {55, CmdLoadData},
    {56, CmdLoop},
    {57, CmdLoopBreak},
    {58, CmdLoopContinue},
    {59, CmdLoopEnd},
    {61, CmdMath},
    {62, CmdComputeGeometry},
    {SLOT_MENU_ITEM_SET, CmdMenuItemSet},
    {SLOT_POPUP_MENU, CmdPopupMenu},
    {SLOT_MENU_ITEM_DELETE, CmdMenuItemDelete},
    {SLOT_MENU_ITEM_GET, CmdMenuItemGet},
    {67, CmdArgumentsOnly67},
    {68, CmdArgumentsOnly68},
    {69, CmdArgumentsOnly69},
    {SLOT_MOVIE_PLAY, CmdMoviePlay},
    {SLOT_MOVIE_STOP, CmdMovieStop},
    {SLOT_MOVIE_STATUS, CmdMovieStatus},
    {SLOT_CURSOR, CmdCursor},
    {74, CmdArgumentsOnly74},
    {75, CmdNoOperation},
    {76, CmdReadRegistry},
    {77, CmdReturn},
    {78, CmdNoOperation},
    {79, CmdMessageEnd},
    {80, CmdNoOperation},
    {81, CmdNoOperation},
    {82, CmdNoOperation},
    {84, CmdSaveData},
    {85, CmdClearDataBuffers},
    {86, CmdArgumentsOnly86},
    {87, CmdSoundControl},
    {88, CmdSoundDelete},
    {89, CmdSoundStatus},
    {90, CmdDeclareString},
    {SLOT_RUN_CONTROL, CmdRunControl},
    {92, CmdScriptFileInfo},
    {93, CmdTaskStart},
    {94, CmdTaskEnd},
    {95, CmdTaskInfo},
    {96, CmdMessageSettings},
    {97, CmdMessageInfo},
    {SLOT_TRAY_ICON, CmdTrayIcon},
    {99, CmdArgumentsOnly99},
    {100, CmdVariableOperation},
    {101, CmdVariableInfo},
    {102, CmdWait},
    {SLOT_WINDOW, CmdWindow},
    {SLOT_WINDOW_HIDE, CmdWindowHide},
    {SLOT_WINDOW_INFO, CmdWindowInfo},
    {SLOT_IMAGE_SHEET, CmdImageSheet},
    {SLOT_IMAGE_SHEET_FREE, CmdImageSheetFree},
    {SLOT_IMAGE_SHEET_INFO, CmdImageSheetInfo},
    {106, CmdMessageAppendText},
    {110, CmdMessageAppendValue},
};
// clang-format on

}  // namespace

void RegisterCommandHandlers() { SetCommandHandlers(SLOT_HANDLERS, std::size(SLOT_HANDLERS)); }

}  // namespace vt
