// Which handler sits in which slot of the command table. A slot that is not
// listed holds CmdUnknown. A handler joins the table by a line here (and
// the include of its header) when its command is built.
#include "layers/commands/image_operation.h"
#include "layers/image_sheet.h"
#include "layers/commands/layer_commands.h"
#include "layers/commands/layer_set_command.h"
#include "media/emote_bridge.h"
#include "media/flash_host.h"
#include "media/movie.h"
#include "media/sound_requests.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "data/commands/file_commands.h"
#include "script/flow_control.h"
#include "script/commands/math_commands.h"
#include "save/commands/save_commands.h"
#include "shell/wiring/system_variables.h"
#include "script/commands/task_commands.h"
#include "data/text_data.h"
#include "script/commands/variable_commands.h"
#include "desktop/cursor.h"
#include "desktop/input.h"
#include "desktop/menus.h"
#include "desktop/commands/platform_commands.h"
#include "desktop/tray.h"
#include "desktop/commands/window_command.h"
#include "text/commands/message_commands.h"
#include "text/text_style.h"

namespace vt {

namespace {

struct SlotHandler {
  int slot;
  CommandHandler handler;
};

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
    {15, CmdSetOptionFlags},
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
    {91, CmdRunControl},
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

void InstallCommandHandlers() {
  for (auto& h : g_commandTable) h = CmdUnknown;
  for (const SlotHandler& s : SLOT_HANDLERS) g_commandTable[s.slot] = s.handler;
}

}  // namespace vt
