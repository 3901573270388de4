// What a back end of the error dialog (platform/desktop/error_dialog.h) provides.
// The shared part converts the texts to UTF-8; the headless back end writes
// them to standard error and presses the scripted buttons, the real one
// shows a dialog of ours (and answers as the headless one where it cannot).
#pragma once
#include <functional>
#include <string>

#include "platform/desktop/error_dialog.h"

namespace plat::detail {

struct ErrorDialogBackend {
  void (*run)(WindowHandle owner, const std::string& titleUtf8, const std::string& textUtf8, EditButton edit,
              const std::function<void()>& onEdit);
};

extern const ErrorDialogBackend HEADLESS_ERROR_DIALOG;  // platform/headless/error_dialog.cpp
extern const ErrorDialogBackend SDL_ERROR_DIALOG;       // platform/sdl/error_dialog.cpp

// The text without the carriage returns of its Windows line ends, for a
// console or a text box that wants plain line feeds.
std::string WithoutCarriageReturns(const std::string& text);

}  // namespace plat::detail
