// What a back end of the file access (platform/files/files.h) provides: both
// work on the real file system; the headless one can fail the next
// replacement of a file at a scripted point, the real one never does.
#pragma once
#include "platform/files/files.h"

namespace plat::detail {

struct FilesBackend {
  // The fault for the replacement about to start (NONE for none); taking it
  // clears it.
  ReplaceFault (*takeReplaceFault)();
};

extern const FilesBackend HEADLESS_FILES;  // platform/headless/files.cpp
extern const FilesBackend SDL_FILES;       // platform/sdl/files.cpp

}  // namespace plat::detail
