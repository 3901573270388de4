// What a back end of the dialogs (platform/desktop/dialogs.h) provides. The shared
// part converts the texts the back ends show to UTF-8; the headless back
// end writes them to standard error and answers as a test scripted, the
// real one shows a box (and answers as the headless one where it cannot).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/desktop/messages.h"

namespace plat::detail {

struct DialogsBackend {
  int (*messageBox)(WindowHandle owner, const std::string& textUtf8, const std::string& captionUtf8, uint32_t flags);
  // The entered text goes into *outCp932, at most INPUT_BOX_TEXT_SIZE - 1
  // bytes.
  bool (*inputBox)(WindowHandle owner, const std::string& captionUtf8, const std::string& labelUtf8,
                   std::string_view initialCp932, int32_t limitBytes, std::string* outCp932);
};

extern const DialogsBackend HEADLESS_DIALOGS;  // platform/headless/dialogs.cpp
extern const DialogsBackend SDL_DIALOGS;       // platform/sdl/dialogs.cpp

}  // namespace plat::detail
