// The real clipboard: the desktop's, converted between CP932 and its UTF-8.
// Without a display it answers as the headless back end does.
#include "platform/desktop/clipboard.h"

#include "platform/desktop/clipboard_backend.h"
#include "platform/sdl/sdl_api.h"
#include "platform/sdl/sdl_support.h"
#include "platform/text/cp932.h"

namespace plat {
namespace {
bool SetDesktopText(std::string_view textCp932) {
  if (!sdl::VideoReady()) return detail::HEADLESS_CLIPBOARD.setText(textCp932);
  return SDL_SetClipboardText(Cp932ToUtf8(textCp932).c_str()) == 0;
}

std::optional<std::string> DesktopText() {
  if (!sdl::VideoReady()) return detail::HEADLESS_CLIPBOARD.getText();
  if (SDL_HasClipboardText() != SDL_TRUE) return std::nullopt;
  std::optional<std::string> text;
  if (char* utf8 = SDL_GetClipboardText()) {
    if (utf8[0] != '\0') text = Utf8ToCp932(utf8);
    SDL_free(utf8);
  }
  return text;
}
}  // namespace

const detail::ClipboardBackend detail::SDL_CLIPBOARD = {
    .setText = SetDesktopText,
    .getText = DesktopText,
};

}  // namespace plat
