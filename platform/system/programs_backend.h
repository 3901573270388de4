// What a back end of the program services (platform/system/programs.h) provides:
// the program the desktop opens a file with, and starting a program the
// desktop way. The headless back end answers a scripted program and only
// records a start; the real one asks the desktop and starts the program.
// Processes the engine starts and watches are the same in both (the shared
// part).
#pragma once
#include <string>
#include <string_view>

#include "platform/desktop/messages.h"

namespace plat::detail {

struct ProgramsBackend {
  std::string (*findExecutable)(std::string_view pathCp932);
  bool (*startProgram)(WindowHandle owner, std::string_view programCp932, std::string_view parametersCp932);
  bool (*openWithShell)(std::string_view pathCp932, std::string_view parametersCp932, bool wait);
};

extern const ProgramsBackend HEADLESS_PROGRAMS;  // platform/headless/programs.cpp
extern const ProgramsBackend SDL_PROGRAMS;       // platform/sdl/programs.cpp

// An argument for a host program: a drive-form path becomes a file-system
// path, any other text is converted to UTF-8 (platform/system/programs.cpp).
std::string HostArgument(std::string_view cp932);

}  // namespace plat::detail
