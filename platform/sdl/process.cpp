// The real process services are what the system says; platform/system/process.cpp
// holds them, as the headless back end falls back to them.
#include "platform/system/process_backend.h"

namespace plat {

const detail::ProcessBackend detail::SDL_PROCESS = {
    .executableHostPath = detail::SystemExecutableHostPath,
    .specialFolder = detail::SystemSpecialFolder,
    .launch = detail::LaunchOnSystem,
};

}  // namespace plat
