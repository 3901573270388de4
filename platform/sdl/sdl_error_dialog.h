// The error dialog of the real back end: a window of ours with the message
// in a read-only, scrolling text box, the edit button (absent, disabled or
// enabled) and the close button. Modal: it returns when the close button is
// pressed; an edit press runs the action and leaves the dialog open.
#pragma once
#include <functional>
#include <string>

#include "platform/error_dialog.h"

namespace plat::sdl {

// False when no box could be shown (no display); the caller falls back.
bool RunErrorDialog(const std::string& titleUtf8, const std::string& textUtf8, EditButton edit,
                    const std::function<void()>& onEdit);

}  // namespace plat::sdl
