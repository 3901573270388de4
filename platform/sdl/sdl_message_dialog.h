// The message box of the real back end, drawn by ourselves: the caption as
// its title, the icon of the flags, the wrapped text and the buttons of the
// flags' button set. Modal.
#pragma once
#include <cstdint>
#include <string>

#include "platform/sdl/sdl_api.h"

namespace plat::sdl {

// The buttons of a box's flags, left to right: their ids and labels, the
// default button, and the id Escape and the close box answer (0: a Yes/No
// box cannot be closed that way).
struct MessageBoxButtons {
  int count = 0;
  int ids[3] = {};
  const char* labels[3] = {};
  int defaultIndex = 0;
  int escapeId = 0;
};
MessageBoxButtons ButtonsOf(uint32_t flags);

// Shows the box until a button is chosen; *answer is the button's id.
// Enter and Space press the focused button (at first the default button of
// the flags), Escape and the close box answer Cancel (OK in an OK box; a
// Yes/No box ignores them); keys answer on their release. False when no
// window could be shown.
// SIGTERM closes it with Cancel (OK in an OK box, No in a Yes/No box) and
// the program's loop then ends the program.
bool RunMessageDialog(const std::string& captionUtf8, const std::string& textUtf8, uint32_t flags, int* answer);

// The box's client area as it first shows (the default button focused,
// nothing pressed), drawn into a new ARGB surface of its size without a
// window; null when no face could be opened. The caller frees it.
SDL_Surface* DrawMessageDialog(const std::string& textUtf8, uint32_t flags);

}  // namespace plat::sdl
