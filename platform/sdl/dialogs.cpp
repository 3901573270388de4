// The real dialogs, drawn by our dialog kit (FreeType, fontconfig), never by
// SDL's own box: on an X server with core fonts that box draws Japanese
// through them, unreadable. A message box is shown on the main thread.
// Where a dialog cannot be shown (no display, no face, or the main thread
// no longer takes calls) it answers as the headless back end does.
#include "platform/desktop/dialogs.h"

#include "platform/desktop/dialogs_backend.h"
#include "platform/desktop/messages.h"
#include "platform/sdl/sdl_input_dialog.h"
#include "platform/sdl/sdl_message_dialog.h"
#include "platform/text/cp932.h"

namespace plat {
namespace {
int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t flags) {
  // Window work belongs to the main thread: a box asked for elsewhere is
  // shown there.
  int answer = 0;
  bool shown = false;
  RunOnMainThread([&] { shown = sdl::RunMessageDialog(caption, text, flags, &answer); });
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
