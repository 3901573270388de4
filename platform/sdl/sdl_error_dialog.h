// The error dialog of the real back end, shown as an SDL message box with
// the edit and close buttons; shown again after each edit press.
#pragma once
#include <functional>
#include <string>

#include "platform/error_dialog.h"

namespace plat::sdl {

// False when no box could be shown (no display); the caller falls back.
bool RunErrorDialog(const std::string& titleUtf8, const std::string& textUtf8, EditButton edit,
                    const std::function<void()>& onEdit);

}  // namespace plat::sdl
