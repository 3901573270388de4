// What a back end of the process services (platform/system/process.h) provides:
// the program path, the special folders and starting programs. The real
// back end answers what the system says, through the shared part's
// functions below; the headless one answers what a test scripted, else the
// same, and only records a start.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/process.h"

namespace plat::detail {

struct ProcessBackend {
  std::string (*executableHostPath)();
  std::string (*specialFolder)(SpecialFolder folder);
  // *exitCode is 0 on entry.
  bool (*launch)(std::string_view programCp932, const std::vector<std::string>& argumentsCp932, bool wait,
                 int* exitCode);
};

extern const ProcessBackend HEADLESS_PROCESS;  // platform/headless/process.cpp
extern const ProcessBackend SDL_PROCESS;       // platform/sdl/process.cpp

// What the system says (platform/system/process.cpp).
std::string SystemExecutableHostPath();
std::string SystemSpecialFolder(SpecialFolder folder);
bool LaunchOnSystem(std::string_view programCp932, const std::vector<std::string>& argumentsCp932, bool wait,
                    int* exitCode);

}  // namespace plat::detail
