// What a back end of the clipboard (platform/desktop/clipboard.h) provides: the
// headless one a text held by the process, the real one the desktop's
// clipboard (and the held text where there is no display).
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace plat::detail {

struct ClipboardBackend {
  bool (*setText)(std::string_view textCp932);
  std::optional<std::string> (*getText)();
};

extern const ClipboardBackend HEADLESS_CLIPBOARD;  // platform/headless/clipboard.cpp
extern const ClipboardBackend SDL_CLIPBOARD;       // platform/sdl/clipboard.cpp

}  // namespace plat::detail
