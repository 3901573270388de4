// The real dialogs. A message box is shown on the main thread: SDL's own
// box first, else one drawn by us; the input box is ours. Where neither can
// be shown (no display, or the main thread no longer takes calls) they
// answer as the headless back end does.
#include "platform/dialogs.h"

#include <SDL.h>

#include "platform/cp932.h"
#include "platform/dialogs_backend.h"
#include "platform/messages.h"
#include "platform/sdl/sdl_input_dialog.h"
#include "platform/sdl/sdl_message_dialog.h"
#include "platform/sdl/sdl_support.h"

namespace plat {
namespace {
bool ShowSdlMessageBox(const std::string& captionUtf8, const std::string& textUtf8, uint32_t flags, int* answer) {
  if (!sdl::DialogsVisible()) return false;
  const sdl::MessageBoxButtons set = sdl::ButtonsOf(flags);
  SDL_MessageBoxButtonData buttons[3];
  for (int i = 0; i < set.count; ++i) {
    buttons[i].flags = i == set.defaultIndex ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
    if (set.ids[i] == set.escapeId) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons[i].buttonid = set.ids[i];
    buttons[i].text = set.labels[i];
  }
  uint32_t kind = SDL_MESSAGEBOX_INFORMATION;
  if ((flags & 0xF0) == MB_ICONHAND) kind = SDL_MESSAGEBOX_ERROR;
  if ((flags & 0xF0) == MB_ICONEXCLAMATION) kind = SDL_MESSAGEBOX_WARNING;
  SDL_MessageBoxData data{};
  data.flags = kind;
  data.title = captionUtf8.c_str();
  data.message = textUtf8.c_str();
  data.numbuttons = set.count;
  data.buttons = buttons;
  for (;;) {
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return false;
    if (pressed >= 0) {
      *answer = pressed;
      return true;
    }
    // Closed without a button: a box with OK or Cancel answers with it; a
    // Yes/No box cannot be closed that way, so it is shown again.
    if (set.escapeId != 0) {
      *answer = set.escapeId;
      return true;
    }
  }
}

int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t flags) {
  // Window work belongs to the main thread: a box asked for elsewhere is
  // shown there.
  int answer = 0;
  bool shown = false;
  RunOnMainThread([&] {
    shown = ShowSdlMessageBox(caption, text, flags, &answer) || sdl::RunMessageDialog(caption, text, flags, &answer);
  });
  if (shown) return answer;
  return detail::HEADLESS_DIALOGS.messageBox(owner, text, caption, flags);
}

bool ShowInputBox(WindowHandle owner, const std::string& caption, const std::string& label,
                  std::string_view initialCp932, int32_t limitBytes, std::string* out) {
  std::string entered;
  if (sdl::RunInputDialog(caption, label, initialCp932, limitBytes, &entered)) {
    *out = std::string(CutCp932(entered, INPUT_BOX_TEXT_SIZE - 1));
    return true;
  }
  return detail::HEADLESS_DIALOGS.inputBox(owner, caption, label, initialCp932, limitBytes, out);
}
}  // namespace

const detail::DialogsBackend detail::SDL_DIALOGS = {
    .messageBox = ShowMessageBox,
    .inputBox = ShowInputBox,
};

}  // namespace plat
