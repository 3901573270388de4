#include "desktop/commands/platform_commands.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/cursor.h"
#include "common/globals.h"
#include "common/sjis.h"
#include "common/window_record.h"
#include "platform/desktop/clipboard.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/messages.h"
#include "script/command_arguments.h"
#include "common/errors.h"
#include "script/variables.h"
#include "shell/main_loop.h"
#include "shell/shutdown.h"

namespace vt {

namespace {

// Argument ids of the message box.
constexpr int MB_ARG_CAPTION = 0;
constexpr int MB_ARG_TEXT = 1;
constexpr int MB_ARG_INITIAL_TEXT = 9;
constexpr int MB_ARG_INPUT_VARIABLE = 10;
constexpr int MB_ARG_RESULT_VARIABLE = 11;
constexpr int MB_ARG_OK_CANCEL = 13;
constexpr int MB_ARG_YES_NO = 14;
constexpr int MB_ARG_YES_NO_CANCEL = 15;
constexpr int MB_ARG_INPUT_DIALOG = 16;
constexpr int MB_ARG_INPUT_LIMIT = 17;
constexpr int MB_ARG_DEFAULT_BUTTON = 18;
constexpr int MB_ARG_ICON = 19;

int64_t ValueOf(int id) {
  const ArgumentEntry* a = GivenArgument(id);
  return a != nullptr ? a->value : 0;
}

// The cursor is shown over a dialog even where the game hides it.
void ShowCursorForDialog() { RequestCursorShown(); }

// The one-line input dialog: 1 into the result variable and the entered
// text into the input variable; -1 when the dialog could not be shown.
int32_t RunInputDialog() {
  ShowCursorForDialog();
  const int64_t limit = GivenArgument(MB_ARG_INPUT_LIMIT) != nullptr ? ValueOf(MB_ARG_INPUT_LIMIT) : 0;
  const int32_t limitBytes = limit > 0 && limit <= INT32_MAX ? static_cast<int32_t>(limit) : 0;
  std::string entered;
  bool shown = false;
  // Dialogs belong to the main thread, also when the frames run on the
  // script thread; this thread waits until the dialog has ended.
  plat::RunOnMainThread([&] {
    shown = plat::InputBox(MainWindow().handle, TextOf(MB_ARG_CAPTION), TextOf(MB_ARG_TEXT),
                           TextOf(MB_ARG_INITIAL_TEXT), limitBytes, &entered);
  });
  if (!shown) return -1;
  if (const ArgumentEntry* result = GivenArgument(MB_ARG_RESULT_VARIABLE))
    WriteElementInt(result->variable, result->element, 1);
  if (const ArgumentEntry* input = GivenArgument(MB_ARG_INPUT_VARIABLE))
    WriteElementString(input->variable, input->element, entered.c_str());
  return 0;
}

// The script's number of a box's answer: OK 1, Cancel 2 in the OK boxes;
// Yes 1, No 2, Cancel 3 in the Yes/No boxes; 0 for anything else.
int64_t AnswerNumber(uint32_t buttons, int answer) {
  if (buttons == plat::MB_YESNO || buttons == plat::MB_YESNOCANCEL) {
    switch (answer) {
      case plat::IDYES:
        return 1;
      case plat::IDNO:
        return 2;
      case plat::IDCANCEL:
        return 3;
      default:
        return 0;
    }
  }
  return answer == plat::IDOK ? 1 : answer == plat::IDCANCEL ? 2 : 0;
}

// The message box's flags from its arguments: buttons, default button, icon.
uint32_t MessageBoxFlags() {
  uint32_t buttons = plat::MB_OK;
  if (GivenArgument(MB_ARG_YES_NO_CANCEL) != nullptr) {
    buttons = plat::MB_YESNOCANCEL;
  } else if (GivenArgument(MB_ARG_YES_NO) != nullptr) {
    buttons = plat::MB_YESNO;
  } else if (GivenArgument(MB_ARG_OK_CANCEL) != nullptr) {
    buttons = plat::MB_OKCANCEL;
  }
  uint32_t flags = buttons;
  switch (ValueOf(MB_ARG_DEFAULT_BUTTON)) {
    case 2:
      flags |= plat::MB_DEFBUTTON2;
      break;
    case 3:
      flags |= plat::MB_DEFBUTTON3;
      break;
    default:
      break;
  }
  switch (ValueOf(MB_ARG_ICON)) {
    case 1:
      flags |= plat::MB_ICONINFORMATION;
      break;
    case 2:
      flags |= plat::MB_ICONQUESTION;
      break;
    case 3:
      flags |= plat::MB_ICONWARNING;
      break;
    case 4:
      flags |= plat::MB_ICONERROR;
      break;
    default:
      break;
  }
  return flags;
}

struct RootName {
  const char* prefix;
  plat::RegistryRoot root;
};
constexpr RootName ROOT_NAMES[] = {
    {"HKEY_CLASSES_ROOT\\", plat::RegistryRoot::CLASSES_ROOT},
    {"HKEY_CURRENT_USER\\", plat::RegistryRoot::CURRENT_USER},
    {"HKEY_LOCAL_MACHINE\\", plat::RegistryRoot::LOCAL_MACHINE},
    {"HKEY_USERS\\", plat::RegistryRoot::USERS},
    {"HKEY_PERFORMANCE_DATA\\", plat::RegistryRoot::PERFORMANCE_DATA},
    {"HKEY_CURRENT_CONFIG\\", plat::RegistryRoot::CURRENT_CONFIG},
    {"HKEY_DYN_DATA\\", plat::RegistryRoot::DYN_DATA},
};

}  // namespace

std::string PastedText(std::string_view clipboard) {
  // The text ends at its first zero byte.
  const size_t end = std::min(clipboard.find('\0'), clipboard.size());
  const std::string_view text = clipboard.substr(0, end);
  std::string out;
  for (size_t i = 0; i < text.size() && i < PASTE_TEXT_LIMIT;) {
    const char c = text[i];
    if (static_cast<uint8_t>(c) < 32) {
      ++i;
      continue;
    }
    if (IsLeadByte(c)) {
      // A lead byte at the very end has no character to complete: dropped.
      if (i + 1 < text.size()) out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

int32_t CmdCopyTextToClipboard() {
  if (EvaluateCommandArguments(SLOT_COPY_TEXT_TO_CLIPBOARD) != 0) return -1;
  if (GivenArgument(0) == nullptr || GivenArgument(1) == nullptr) return 0;
  // The desktop's clipboard is served by the main thread.
  plat::RunOnMainThread([] { plat::SetClipboardText(TextOf(1)); });
  return 0;
}

int32_t CmdPasteTextFromClipboard() {
  if (EvaluateCommandArguments(SLOT_PASTE_TEXT_FROM_CLIPBOARD) != 0) return -1;
  if (GivenArgument(0) == nullptr) return 0;
  std::optional<std::string> clipboard;
  plat::RunOnMainThread([&] { clipboard = plat::GetClipboardText(); });
  // No text: the task stops for this frame and the variable keeps its value.
  if (!clipboard) return -1;
  const std::string text = PastedText(*clipboard);
  if (const ArgumentEntry* target = GivenArgument(1))
    WriteElementString(target->variable, target->element, text.c_str());
  return 0;
}

int32_t CmdMessageBox() {
  if (EvaluateCommandArguments(SLOT_MESSAGE_BOX) != 0) return -1;
  if (GivenArgument(MB_ARG_INPUT_DIALOG) != nullptr) return RunInputDialog();
  const uint32_t flags = MessageBoxFlags();
  ShowCursorForDialog();
  int answer = 0;
  plat::RunOnMainThread(
      [&] { answer = plat::MessageBox(MainWindow().handle, TextOf(MB_ARG_TEXT), TextOf(MB_ARG_CAPTION), flags); });
  if (const ArgumentEntry* result = GivenArgument(MB_ARG_RESULT_VARIABLE))
    WriteElementInt(result->variable, result->element, AnswerNumber(flags & 0xF, answer));
  return 0;
}

int32_t CmdEndProgram() {
  if (EvaluateCommandArguments(SLOT_END_PROGRAM) != 0) return -1;
  if (const ArgumentEntry* restart = GivenArgument(0)) g_restartOnExit = static_cast<uint8_t>(restart->value);
  RequestProgramEnd();
  return 0;
}

int32_t CmdSetFrameRate() {
  if (EvaluateCommandArguments(SLOT_SET_FRAME_RATE) != 0) return -1;
  // The argument check refuses rates below 1 and SetFrameRate holds the
  // rate to at most MAX_FRAME_RATE.
  if (const ArgumentEntry* rate = GivenArgument(0))
    SetFrameRate(static_cast<int32_t>(std::clamp<int64_t>(rate->value, MIN_FRAME_RATE, MAX_FRAME_RATE)));
  if (const ArgumentEntry* skipping = GivenArgument(1))
    g_framePacer.frameSkipping = static_cast<int32_t>(skipping->value);
  return 0;
}

int32_t QueryRegistryString(plat::RegistryRoot root, const char* subKey, const char* valueName, char* buffer,
                            size_t size) {
  if (size == 0) return -1;
  std::memset(buffer, 0, size);
  const std::optional<std::string> data = plat::QueryRegistryValue(root, subKey, valueName, size);
  if (!data) return -1;
  std::memcpy(buffer, data->data(), data->size());
  return 0;
}

int32_t CmdReadRegistry() {
  if (EvaluateCommandArguments(SLOT_READ_REGISTRY) != 0) return -1;
  const ArgumentEntry* result = GivenArgument(2);
  if (result == nullptr) return 0;
  std::string path = TextOf(0);
  // '/' separates keys like '\'. Trail bytes of two-byte characters are
  // 0x40 and above, so none of them is '/'.
  for (char& c : path)
    if (c == '/') c = '\\';
  const RootName* root = nullptr;
  for (const RootName& r : ROOT_NAMES)
    if (path.compare(0, std::strlen(r.prefix), r.prefix) == 0) root = &r;
  if (root == nullptr) return 0;
  const std::string subKey = path.substr(std::strlen(root->prefix));
  char buffer[REGISTRY_VALUE_SIZE + 1] = {};
  const int32_t got = QueryRegistryString(root->root, subKey.c_str(), TextOf(1), buffer, REGISTRY_VALUE_SIZE);
  const VariableRecord* v = VariableAt(result->variable);
  const int8_t type = v != nullptr ? v->type : 0;
  if (got == 0) {
    // Only a string variable takes the data, as text up to its first zero.
    if (type == VARIABLE_STRING) WriteElementString(result->variable, result->element, buffer);
    return 0;
  }
  switch (type) {
    case VARIABLE_INTEGER:
      WriteElementInt(result->variable, result->element, 0);
      break;
    case VARIABLE_DECIMAL:
      WriteElementDouble(result->variable, result->element, 0.0);
      break;
    case VARIABLE_STRING:
      WriteElementString(result->variable, result->element, "");
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace vt
