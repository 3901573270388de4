// The text input dialog of the real back end: a small window of ours with
// a centred label, a one-line edit field that scrolls sideways and an OK
// button. Only OK (or Return) ends it: Escape and the window's close box do
// nothing (SIGTERM ends it with the text as typed, and then the program).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace plat::sdl {

// The entered text goes into *outCp932. limitBytes > 0 limits the text to
// that many CP932 bytes (characters that would pass it are not taken).
// False when no dialog could be shown (no display, no face); the caller
// falls back.
bool RunInputDialog(const std::string& captionUtf8, const std::string& labelUtf8, std::string_view initialCp932,
                    int32_t limitBytes, std::string* outCp932);

}  // namespace plat::sdl
