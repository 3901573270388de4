#include "platform/sdl/sdl_error_dialog.h"

#include <SDL.h>

#include "platform/sdl/sdl_support.h"

namespace plat::sdl {
namespace {
constexpr int EDIT_ID = 1033;
constexpr int CLOSE_ID = 1034;

// A message box has no keyboard mnemonics: "編集(&E)" is shown as "編集(E)".
std::string WithoutMnemonic(const char* caption) {
  std::string out;
  for (const char* p = caption; *p; ++p)
    if (*p != '&') out.push_back(*p);
  return out;
}
}  // namespace

bool RunErrorDialog(const std::string& titleUtf8, const std::string& textUtf8, EditButton edit,
                    const std::function<void()>& onEdit) {
  if (!VideoReady()) return false;
  const std::string editCaption = WithoutMnemonic(ERROR_DIALOG_EDIT_CAPTION);
  const std::string closeCaption = WithoutMnemonic(ERROR_DIALOG_CLOSE_CAPTION);
  // A box cannot show a disabled button: a disabled edit button is left out.
  const bool withEdit = edit == EditButton::Enabled;
  SDL_MessageBoxButtonData buttons[2];
  int count = 0;
  if (withEdit) buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, EDIT_ID, editCaption.c_str()};
  buttons[count++] = {withEdit ? 0u : static_cast<Uint32>(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT), CLOSE_ID,
                      closeCaption.c_str()};
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_ERROR;
  data.title = titleUtf8.c_str();
  data.message = textUtf8.c_str();
  data.numbuttons = count;
  data.buttons = buttons;
  for (;;) {
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return false;
    // Closing the box by the window manager counts as the close button.
    if (pressed != EDIT_ID) return true;
    if (onEdit) onEdit();
  }
}

}  // namespace plat::sdl
